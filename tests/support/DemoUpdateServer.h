#pragma once
// A stand-in for the maker's update server on 127.0.0.1: the servlets the program asks (by the
// servlet names of the shipped Server.xml), one demo firmware archive per simulated family, and
// the program-version reply. The demo program velmora3-update-server and the window tests run it.
#include "support/HttpTestServer.h"

#include <filesystem>
#include <string>

struct DemoServerOptions {
    // The program-version servlet offers a newer program (else its reply is no offer).
    bool offerProgram = false;
    // Data records of each demo image.
    int imageLines = 64;
    // The archives go out in pieces of this size with pauseMs between them (0: at once).
    size_t chunkBytes = 0;
    int pauseMs = 0;
};

class DemoUpdateServer {
public:
    // Builds the archives in `folder` (created) and starts serving.
    DemoUpdateServer(std::filesystem::path folder, DemoServerOptions options = {});

    HttpTestServer& Http() { return m_http; }
    std::string BaseUrl() const { return m_http.BaseUrl(); }
    // Where the archive of a family is served.
    std::string ArchiveUrl(const std::string& archiveName) const;
    // The servlet path the program asks for a servlet name: "/velmora3/servlet/<name>".
    static std::string ServletPath(const std::string& servletName);
    bool IsReady() const { return m_ready; }

private:
    HttpTestReply Answer(const HttpTestRequest& request) const;
    HttpTestReply AnswerServlet(const std::string& servlet, const std::string& query) const;

    std::filesystem::path m_folder;
    DemoServerOptions m_options;
    bool m_ready = true;
    HttpTestServer m_http;
};

// The value of a field of a query ("equip=TV-VARDEX-II&version=3.10"), percent-decoded.
std::string QueryField(const std::string& query, const std::string& name);
