/*
 * Builds servlet addresses, runs one GET for each question and hands back the reply. The public
 * queries differ in path and fields and meet in AskServerReply, which encodes the fields, collects
 * the body up to a limit and turns a failed transfer into kServerError. Values go out converted
 * from UTF-8 to Windows-1252, and replies are converted back. The stop request comes from the
 * current job, so a query has to run inside the job that should be able to stop it.
 */
#include "update/ServerQueries.h"

#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/PercentEncoding.h"
#include "core/Settings.h"
#include "core/TextCodec.h"
#include "update/HttpClient.h"
#include "update/ServerRules.h"

namespace {

int InstrumentFamily() {
    return g_pEquipmentInfo ? g_pEquipmentInfo->Identity().familyId : -1;
}

std::string FirstCharacters(const std::string& text, size_t count) {
    return text.substr(0, std::min(count, text.size()));
}

// Every response came over verified https, and the last one from the host asked.
bool FromAskedHostOverHttps(const HttpResult& result, const std::string& address) {
    // The empty test is needed because two addresses without a host would otherwise compare as
    // equal.
    return result.secure && !HostOf(address).empty() &&
           HostOf(result.finalAddress) == HostOf(address);
}

} // namespace

std::string EncodeQueryValue(const std::string& value) {
    std::string bytes = Utf8ToCp1252(value);
    // Blanks are removed while they are still single bytes; after encoding this erase would no
    // longer find them. "AB 12" is sent as "AB12".
    std::erase(bytes, ' ');
    return PercentEncode(bytes);
}

std::string BuildQueryString(const QueryFields& fields) {
    std::string query;
    for (const auto& [name, value] : fields) {
        query += query.empty() ? "?" : "&";
        query += EncodeQueryValue(name) + "=" + EncodeQueryValue(value);
    }
    return query;
}

ServerReply AskServerReply(const std::string& servletPath, const QueryFields& fields) {
    const std::string address =
        GetClientSetting("Server_Location") + servletPath + BuildQueryString(fields);
    std::string body;
    HttpCallbacks callbacks;
    callbacks.onBody = [&body](std::string_view bytes) {
        // The piece is cut to the room left: with 990 bytes held and 50 arriving, 10 are added and
        // the false below ends the transfer at 1000. As body never grows past the limit, the
        // subtraction cannot wrap.
        body.append(bytes.substr(0, kServerReplyLimit - body.size()));
        return body.size() < kServerReplyLimit;
    };
    const HttpResult result = HttpGet(address, callbacks, CurrentJobStop(), HttpTransfer::Query);
    // Ending the transfer from onBody is reported as Rejected, though it is the wanted end of a
    // long reply. The size test tells it from other rejections, which do count as failures.
    const bool cutAtLimit = result.error == HttpError::Rejected && body.size() == kServerReplyLimit;
    if (!result && !cutAtLimit)
        return {std::string(kServerError), false};
    return {Cp1252ToUtf8(body), FromAskedHostOverHttps(result, address)};
}

std::string QueryFirmwareServlet(const std::string& pathSuffix, const std::string& firmwareVersion,
                                 const std::string& productNumber) {
    const std::string path(TrimWhitespace(GetClientSetting("Servlet_Path") + pathSuffix));
    return AskServerReply(path, {{"equip", ModelWord(InstrumentFamily())},
                                 {"version", FirstCharacters(firmwareVersion, 4)},
                                 {"SNo", productNumber}})
        .text;
}

ServerReply QueryVersionServlet(const std::string& servletPath, const std::string& programVersion) {
    return AskServerReply(servletPath, {{"Version", programVersion}});
}

std::string QueryFirmwareFileList(const std::string& servletPath) {
    const int family = InstrumentFamily();
    // The empty text shows that nothing was asked; a failed query gives kServerError instead.
    if (!IsFirmwareFamily(family))
        return {};
    return AskServerReply(servletPath, {{"equip", ModelWord(family)}}).text;
}
