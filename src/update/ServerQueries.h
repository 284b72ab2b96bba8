#pragma once
// The questions the program asks the update server. The address is Client.xml "Server_Location",
// then the servlet path, then "?" and the fields in order. Field values are sent in Windows-1252
// without blanks and percent-encoded (PercentEncode). The reply is the first 1000 bytes of the
// body whatever the HTTP status (error pages carry "java" or "Myerror"), read as Windows-1252; any
// failure, a reply not whole by the query deadline and a stop of the thread's job included, gives
// "ServerError". The queries block; callers run them in jobs.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::string_view kServerError = "ServerError";
inline constexpr size_t kServerReplyLimit = 1000;

using QueryFields = std::vector<std::pair<std::string, std::string>>;

// "?name=value&name=value" with each value encoded as above; empty for no fields.
std::string BuildQueryString(const QueryFields& fields);
// Windows-1252 bytes of the value without blanks, percent-encoded.
std::string EncodeQueryValue(const std::string& value);

struct ServerReply {
    std::string text; // the reply as described above
    // Every response came over verified https and the last from the host of Server_Location:
    // the reply is the configured server's own.
    bool fromServerOverHttps = false;
};

// GET of Server_Location + servletPath + the query, within the query deadline of the timing table.
ServerReply AskServerReply(const std::string& servletPath, const QueryFields& fields);

// The firmware servlet at Client.xml "Servlet_Path" + pathSuffix (the text of Server.xml "1",
// "2" or "5"), the joined path trimmed; fields "equip" (model word of the instrument's family),
// "version" (first four characters of firmwareVersion) and "SNo".
std::string QueryFirmwareServlet(const std::string& pathSuffix, const std::string& firmwareVersion,
                                 const std::string& productNumber);
// The program-version servlet at the whole servletPath; one field "Version".
ServerReply QueryVersionServlet(const std::string& servletPath, const std::string& programVersion);
// The firmware file list at the whole servletPath; one field "equip". Empty, without asking,
// for an instrument of no known family.
std::string QueryFirmwareFileList(const std::string& servletPath);
