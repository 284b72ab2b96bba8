#include "update/ServerQueries.h"

#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/JobStop.h"
#include "core/Settings.h"
#include "core/TextCodec.h"
#include "update/HttpClient.h"
#include "update/ServerRules.h"

namespace {

bool IsUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '.' || byte == '-';
}

int InstrumentFamily() {
    return g_pEquipmentInfo ? g_pEquipmentInfo->Identity().familyId : -1;
}

std::string FirstCharacters(const std::string& text, size_t count) {
    return text.substr(0, std::min(count, text.size()));
}

} // namespace

std::string EncodeQueryValue(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : Utf8ToCp1252(value)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            continue;
        if (IsUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string BuildQueryString(const QueryFields& fields) {
    std::string query;
    for (const auto& [name, value] : fields) {
        query += query.empty() ? "?" : "&";
        query += EncodeQueryValue(name) + "=" + EncodeQueryValue(value);
    }
    return query;
}

std::string AskServer(const std::string& servletPath, const QueryFields& fields) {
    const std::string address =
        GetClientSetting("Server_Location") + servletPath + BuildQueryString(fields);
    std::string body;
    HttpCallbacks callbacks;
    callbacks.onBody = [&body](std::string_view bytes) {
        body.append(bytes.substr(0, kServerReplyLimit - body.size()));
        return body.size() < kServerReplyLimit;
    };
    const HttpResult result = HttpGet(address, callbacks, CurrentJobStop());
    const bool cutAtLimit = result.error == HttpError::Rejected && body.size() == kServerReplyLimit;
    if (!result && !cutAtLimit)
        return std::string(kServerError);
    return Cp1252ToUtf8(body);
}

std::string QueryFirmwareServlet(const std::string& pathSuffix, const std::string& firmwareVersion,
                                 const std::string& productNumber) {
    const std::string path(TrimWhitespace(GetClientSetting("Servlet_Path") + pathSuffix));
    return AskServer(path, {{"equip", ModelWord(InstrumentFamily())},
                            {"version", FirstCharacters(firmwareVersion, 4)},
                            {"SNo", productNumber}});
}

std::string QueryVersionServlet(const std::string& servletPath, const std::string& programVersion) {
    return AskServer(servletPath, {{"Version", programVersion}});
}

std::string QueryFirmwareFileList(const std::string& servletPath) {
    const int family = InstrumentFamily();
    if (!IsFirmwareFamily(family))
        return {};
    return AskServer(servletPath, {{"equip", ModelWord(family)}});
}
