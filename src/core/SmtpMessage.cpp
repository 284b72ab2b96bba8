/*
 * Turns the parts of an e-mail into wire text: header lines, base64 attachments, quoted-printable
 * text and lines with escaped dots. An attachment is read and encoded when it is attached; the
 * message keeps a pointer to it, and the header depends just on whether there is one. The encoders
 * are free functions without shared state, so their order is up to the caller: WithCrLfLineEnds
 * before EncodeQuotedPrintable, which splits at CR LF, and EscapeLeadingDots after it, since a
 * soft break can bring a dot to the start of a line.
 */
#include "core/SmtpMessage.h"

#include "core/DayLog.h"
#include "core/WholeFileRead.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Has to stay a multiple of 4: EncodeBase64 adds whole groups of four and tests the column for
// equality.
constexpr size_t kBase64LineLength = 76;
constexpr size_t kQuotedPrintableLineLength = 76;

// Fixed English names: the date of a mail header never follows the user's locale.
constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Takes 1 to 3 bytes and reads no further than count. They fill 24 bits from the top, cut into
// four 6-bit indexes, with '=' for a missing byte: the single byte 77 gives indexes 19 and 16, so
// "TQ==".
void AppendGroup(std::string& out, const unsigned char* in, size_t count) {
    const unsigned value = (in[0] << 16) | (count > 1 ? in[1] << 8 : 0) | (count > 2 ? in[2] : 0);
    out += kAlphabet[(value >> 18) & 0x3F];
    out += kAlphabet[(value >> 12) & 0x3F];
    out += count > 1 ? kAlphabet[(value >> 6) & 0x3F] : '=';
    out += count > 2 ? kAlphabet[value & 0x3F] : '=';
}

// The day log goes out as one attachment; mail servers refuse messages much larger than this.
constexpr size_t kAttachmentMaxBytes = 16 << 20;

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A tab is below 32 and so quoted wherever it stands; a blank passes here, and the caller quotes
// it at the end of a line.
bool NeedsQuoting(unsigned char c) {
    return c == '=' || c < 32 || c > 126;
}

void AppendQuoted(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '=';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

// One line without its line end, broken softly so that no encoded line passes 76 characters.
void AppendQuotedPrintableLine(std::string& out, std::string_view line) {
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        const bool quote = NeedsQuoting(c) || (last && (c == ' ' || c == '\t'));
        const size_t width = quote ? 3 : 1;
        // The last character may take the column a soft break would need.
        const size_t room = last ? kQuotedPrintableLineLength : kQuotedPrintableLineLength - 1;
        // The break comes before the character, so a three-character "=XX" is not split. 76 plain
        // characters stay on one line; of 77, the first 75 go out with the "=" as the 76th, and
        // two follow on the next line.
        if (column + width > room) {
            out += "=\r\n";
            column = 0;
        }
        if (quote)
            AppendQuoted(out, c);
        else
            out += static_cast<char>(c);
        column += width;
    }
}

} // namespace

std::string CSMTPAddress::GetRegularFormat() const {
    if (m_friendlyName.empty())
        return m_address;
    return m_friendlyName + " <" + m_address + ">";
}

bool CSMTPAttachment::Attach(const std::string& path) {
    // Cleared first, so a failed call leaves no data of an earlier file behind; the title and file
    // name change on success alone.
    m_encoded.clear();
    if (::access(path.c_str(), F_OK) != 0) {
        WriteLog("Failed to get the status for file " + path + ", probably does not exist\n");
        return false;
    }
    // Base64 with its line ends adds more than a third: 16 MiB of file become nearly 23 million
    // characters.
    const WholeFileRead file = ReadWholeFile(path, kAttachmentMaxBytes);
    if (!file.failure.empty()) {
        WriteLog("Failed to open file to be attached\n");
        TellUnreadFile(path, file.failure);
        return false;
    }
    m_encoded = EncodeBase64(file.bytes);
    m_title = BaseName(path);
    m_fileName = m_title;
    return true;
}

void CSMTPMessage::AddRecipient(const CSMTPAddress& address, RecipientType type) {
    List(type).push_back(address);
}

int CSMTPMessage::GetNumberOfRecipients(RecipientType type) const {
    return static_cast<int>(List(type).size());
}

// The reference points into the list itself, so adding a recipient of the same type can invalidate
// it.
const CSMTPAddress& CSMTPMessage::GetRecipient(int index, RecipientType type) const {
    const std::vector<CSMTPAddress>& list = List(type);
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range("recipient index outside the list");
    return list[static_cast<size_t>(index)];
}

std::vector<CSMTPAddress>& CSMTPMessage::List(RecipientType type) {
    return type == RecipientType::To ? m_to : type == RecipientType::Cc ? m_cc : m_bcc;
}

const std::vector<CSMTPAddress>& CSMTPMessage::List(RecipientType type) const {
    return type == RecipientType::To ? m_to : type == RecipientType::Cc ? m_cc : m_bcc;
}

// An empty list gives an empty string, by which GetHeader knows to leave out the Cc line.
std::string CSMTPMessage::JoinedRegularForms(const std::vector<CSMTPAddress>& addresses) {
    std::string joined;
    for (const CSMTPAddress& address : addresses) {
        if (!joined.empty())
            joined += ",";
        joined += address.GetRegularFormat();
    }
    return joined;
}

// Bcc recipients are left out, as the header is what all recipients get to read. The To line is
// written even when its list is empty.
std::string CSMTPMessage::GetHeader(std::time_t now) const {
    std::string header = "From: " + m_From.GetRegularFormat() + "\r\n";
    header += "To: " + JoinedRegularForms(m_to) + "\r\n";
    const std::string cc = JoinedRegularForms(m_cc);
    if (!cc.empty())
        header += "Cc: " + cc + "\r\n";
    header += "Subject: " + m_sSubject + "\r\n";
    // The date ends in a blank, so the zone follows directly. Both take the same time, which keeps
    // the offset right for that date across a daylight saving change.
    header += "Date: " + FormatMailDate(now) + FormatMailZone(now) + "\r\n";
    header += "X-Mailer: " + m_sXMailer + "\r\n";
    if (!m_ReplyTo.IsEmpty())
        header += "Reply-To: " + m_ReplyTo.GetRegularFormat() + "\r\n";
    header += "MIME-Version: 1.0\r\n";
    // Whoever writes the parts of the body has to separate them with this same fixed boundary.
    if (m_attachments.empty())
        header += "Content-type: text/plain; charset=US-ASCII\r\n";
    else
        header += "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n";
    header += "\r\n";
    return header;
}

// A line holding a single dot would end the message for the server; it goes out as "..". A second
// run would double the dots again, so call it once per text.
void CSMTPMessage::EscapeLeadingDots(std::string& text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && c == '.')
            escaped += '.';
        escaped += c;
        lineStart = c == '\n';
    }
    text.swap(escaped);
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    // The second term covers the line ends: two characters for each 57 bytes, which fill a line of
    // 76.
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / 28 + 8);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t column = 0;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        AppendGroup(out, in + i, std::min<size_t>(3, bytes.size() - i));
        column += 4;
        if (column == kBase64LineLength) {
            out += "\r\n";
            column = 0;
        }
    }
    // Written in any case: empty input gives a lone CR LF, and a last line of exactly 76
    // characters is followed by an empty one.
    out += "\r\n";
    return out;
}

std::string EncodeBase64Line(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size(); i += 3)
        AppendGroup(out, in + i, std::min<size_t>(3, bytes.size() - i));
    return out;
}

std::string FormatMailDate(std::time_t time) {
    std::tm local{};
    if (!::localtime_r(&time, &local))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d ", kDayNames[local.tm_wday],
                  local.tm_mday, kMonthNames[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return text;
}

std::string FormatMailZone(std::time_t time) {
    std::tm local{};
    if (!::localtime_r(&time, &local))
        return "+0000";
    const long offset = local.tm_gmtoff;
    // Worked out without the sign, so that the remainder is not negative: -12600 seconds give 210
    // minutes, printed as "-0330". The modulo holds the hours to two digits.
    const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (100 * 60));
    char text[32];
    std::snprintf(text, sizeof text, "%c%02d%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

std::string WithCrLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // The LF of a pair is skipped, so CR LF counts once, while CR CR LF gives two line
            // ends. Text already in this form comes out unchanged.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string EncodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 8);
    size_t start = 0;
    for (;;) {
        // A lone CR or LF is not found here and ends up encoded as =0D or =0A. Text ending in CR
        // LF leaves an empty last line, so the output ends in CR LF too.
        const size_t end = text.find("\r\n", start);
        AppendQuotedPrintableLine(out, text.substr(start, end - start));
        if (end == std::string_view::npos)
            return out;
        out += "\r\n";
        start = end + 2;
    }
}
