/*
 * Answers a program's update questions over loopback with archives it generates itself. The
 * constructor writes one archive per simulated family and registers each under two fixed paths;
 * other requests go to a handler that takes the servlet name from the path and the model from the
 * query. The version offered is derived from the profile each time, so it agrees with the one
 * inside the archive. IsReady tells whether the archives were written and should be checked before
 * use.
 */
#include "support/DemoUpdateServer.h"

#include "support/DemoFirmware.h"
#include "support/SimProfiles.h"

#include <optional>

namespace fs = std::filesystem;

namespace {

// The model words the servlets receive, by family.
std::optional<SimProfile> ProfileForModelWord(const std::string& word) {
    if (word == "KALDER-5")
        return VardexProfile();
    if (word == "TV-VARDEX-II")
        return VardexIIProfile();
    if (word == "TV-VARDEX-HD")
        return VardexHDProfile();
    return std::nullopt;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits after the sign: "%2F" gives 2 * 16 + 15 = 47, a slash. A
        // cut or malformed escape is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

const char* const kServletFolder = "/velmora3/servlet/";
const char* const kArchiveFolder = "/firmware/";
// Where the package chooser fetches a listed archive: Server.xml "9" and "10" below the server.
const char* const kListedArchiveFolder = "/velmora3/firmware/";

} // namespace

// Returns the first field of that name. A missing field, one without "=" and one with an empty
// value all give an empty string. Names are compared undecoded, values are decoded after the split
// so that an escaped "&" stays inside its value.
std::string QueryField(const std::string& query, const std::string& name) {
    size_t at = 0;
    // After the last field the position becomes size + 1, which ends the loop; an empty query
    // still makes one pass.
    while (at <= query.size()) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return equals == std::string::npos ? std::string()
                                               : PercentDecoded(pair.substr(equals + 1));
        at = end + 1;
    }
    return {};
}

DemoUpdateServer::DemoUpdateServer(fs::path folder, DemoServerOptions options)
    : m_folder(std::move(folder)), m_options(options) {
    std::error_code error;
    fs::create_directories(m_folder, error);
    for (const SimProfile& profile : {VardexProfile(), VardexIIProfile(), VardexHDProfile()}) {
        const std::string name = DemoArchiveName(profile);
        // The call stands before m_ready so that each archive is attempted even after one has
        // failed.
        m_ready =
            WriteDemoFirmwareArchive((m_folder / name).string(), profile, m_options.imageLines) &&
            m_ready;
        // The reply holds the path, and the file is read at each request, so the folder must stay
        // in place while the server runs.
        HttpTestReply archive = HttpTestReply::File((m_folder / name).string());
        if (m_options.chunkBytes)
            archive.Throttled(m_options.chunkBytes, m_options.pauseMs);
        m_http.Serve(kArchiveFolder + name, archive);
        m_http.Serve(kListedArchiveFolder + name, archive);
    }
    m_http.Serve("/program/velmora3-setup.bin", HttpTestReply::Text("demo installer"));
    // The handler runs on the server's connection threads and uses this object. m_http is declared
    // last and therefore destroyed first, which joins those threads before the options they read
    // are gone.
    m_http.SetHandler([this](const HttpTestRequest& request) { return Answer(request); });
}

std::string DemoUpdateServer::ArchiveUrl(const std::string& archiveName) const {
    return m_http.Url(kArchiveFolder + archiveName);
}

std::string DemoUpdateServer::ServletPath(const std::string& servletName) {
    return kServletFolder + servletName;
}

HttpTestReply DemoUpdateServer::Answer(const HttpTestRequest& request) const {
    const std::string path = request.Path();
    // Tests for the prefix at position 0 only. Registered archive paths do not come here, as the
    // server looks those up before it calls the handler.
    if (path.rfind(kServletFolder, 0) != 0)
        return HttpTestReply::Status(404);
    return AnswerServlet(path.substr(std::string(kServletFolder).size()), request.Query());
}

// The servlet names are those of the shipped Server.xml.
HttpTestReply DemoUpdateServer::AnswerServlet(const std::string& servlet,
                                              const std::string& query) const {
    // Settled before the model lookup, because this question is answered without an "equip" field.
    if (servlet == "ProgramVersion")
        return HttpTestReply::Text(
            m_options.offerProgram ? m_http.Url("/program/velmora3-setup.bin") : "");
    const std::optional<SimProfile> profile = ProfileForModelWord(QueryField(query, "equip"));
    // An unknown model is reported in the text of an ordinary 200 reply, and this comes before the
    // servlet name is examined.
    if (!profile)
        return HttpTestReply::Text("Myerror");
    const std::string version = DemoFirmwareVersion(*profile);
    // Only the exact version on offer counts as up to date; an older, newer or absent one is told
    // that firmware is available. "<>" separates the parts of the reply.
    if (servlet == "FirmwareAvailability")
        return HttpTestReply::Text(QueryField(query, "version") == version
                                       ? "NOTAVAILABLE"
                                       : "AVAILABLE<>Demo firmware of the local update server<>" +
                                             version);
    if (servlet == "FirmwareDownload" || servlet == "FirmwareDownloadRegistered")
        return HttpTestReply::Text(ArchiveUrl(DemoArchiveName(*profile)) + "<>" + version);
    if (servlet == "FirmwareFileList")
        return HttpTestReply::Text(DemoArchiveName(*profile) + "<*>");
    return HttpTestReply::Status(404);
}
