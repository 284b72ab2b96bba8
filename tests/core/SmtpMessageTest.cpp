// The parts of the log e-mail that do not need a server: encodings, date, zone and header.
#include "core/SmtpMessage.h"

#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Checks mail text byte for byte against fixed strings, since line ends, padding and blanks matter
// as much as the words. The encoders run over tables of inputs, and the last test builds one
// message and reads its header before and after adding to it. Times come in as a constant and the
// zone is set before any date is formatted, so the results do not depend on the machine's clock or
// locale. The helper below counts up from 0, which makes a dropped or repeated byte visible in the
// encoded text.
std::string Bytes(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The bytes 0 to 56 in base 64: 57 bytes are 19 groups of three, each giving four characters, so
// this is exactly one full line of 76.
const std::string k57Encoded =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEy"
    "MzQ1Njc4";

// Tuesday 9 March 2010, 16:05:09 UTC.
constexpr std::time_t kMarch2010 = 1268150709;

} // namespace

TEST(EncodeBase64, LinesOf76WithAFinalLineEnd) {
    // Padding and line breaks are both covered: one byte leaves "==", two leave "=", three leave
    // none. With 58 bytes the last one, 57 or 0x39, goes alone onto a second line as "OQ==". Even
    // empty input yields a line end.
    const struct {
        size_t length;
        std::string expected;
    } cases[] = {
        {0, "\r\n"},
        {1, "AA==\r\n"},
        {2, "AAE=\r\n"},
        {3, "AAEC\r\n"},
        // A multiple of 57 bytes fills its last line exactly and ends with an empty line.
        {57, k57Encoded + "\r\n\r\n"},
        {58, k57Encoded + "\r\nOQ==\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeBase64(Bytes(c.length)), c.expected) << c.length << " bytes";
    // The one-line form adds no line end: 9 bytes give 12 characters and nothing after them.
    EXPECT_EQ(EncodeBase64Line("user@test"), "dXNlckB0ZXN0");
}

TEST(EscapeLeadingDots, DoublesThePointAtTheStartOfEveryLine) {
    // A line of a single point ends the message in SMTP, so such points must be doubled. Just one
    // point is added per line, "..c" becoming "...c", a bare line feed also starts a line, and
    // points inside a line stay.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {".", ".."},
        {".first\r\nsecond", "..first\r\nsecond"},
        {"a\r\n.\r\nb", "a\r\n..\r\nb"},
        {"a.b\n..c", "a.b\n...c"},
        {"no point", "no point"},
    };
    for (const auto& [text, expected] : cases) {
        // The escaping changes its argument in place, so it works on a copy and the table's input
        // remains for the failure message.
        std::string escaped = text;
        CSMTPMessage::EscapeLeadingDots(escaped);
        EXPECT_EQ(escaped, expected) << text;
    }
}

TEST(QuotedPrintable, EncodesWhatIsNotPrintableAndBreaksLongLines) {
    const std::string x75(75, 'x');
    // Encoded lines hold at most 76 characters, counting the "=" of a soft break. 76 x's therefore
    // stay whole, while 77 characters break after 75 to leave room for that "=". In the last case
    // "=3D" would reach column 78, so the escape moves to the next line undivided. Blanks and tabs
    // are encoded only at the end of a line, and a leading point is left alone here.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"a=b", "a=3Db"},
        {"\xC3\xA9t\xC3\xA9", "=C3=A9t=C3=A9"},
        {"\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC", "=CE=93=CE=B5=CE=B9=CE=AC"},
        {"blank at end \r\nnext", "blank at end=20\r\nnext"},
        {"tab\t", "tab=09"},
        {".\r\n", ".\r\n"},
        {x75 + "x", x75 + "x"},
        {x75 + "xy", x75 + "=\r\nxy"},
        {x75 + "=", x75 + "=\r\n=3D"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(EncodeQuotedPrintable(text), expected) << text;
}

TEST(WithCrLfLineEnds, EveryKindOfLineEndBecomesCrLf) {
    // The existing CR LF must stay a single line end rather than become two, and a lone CR counts
    // as a line end of its own.
    EXPECT_EQ(WithCrLfLineEnds("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\r\nd\r\n");
}

TEST(FormatMailDate, EnglishNamesAndTheZoneOfTheLocalTime) {
    // In these POSIX zone strings the sign counts westward: "IST-5:30" is ahead of UTC, giving
    // 21:35 and "+0530", while "NST3:30" is behind it. Each date ends in a blank so that the
    // offset can follow directly.
    const struct {
        const char* zone;
        const char* date;
        const char* offset;
    } cases[] = {
        {"UTC0", "Tue, 09 Mar 2010 16:05:09 ", "+0000"},
        {"IST-5:30", "Tue, 09 Mar 2010 21:35:09 ", "+0530"},
        {"NST3:30", "Tue, 09 Mar 2010 12:35:09 ", "-0330"},
        // Daylight saving time counts while it is in force.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "Tue, 09 Mar 2010 17:05:09 ", "+0100"},
    };
    for (const auto& c : cases) {
        const ScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatMailDate(kMarch2010), c.date) << c.zone;
        EXPECT_EQ(FormatMailZone(kMarch2010), c.offset) << c.zone;
    }
    const ScopedTimeZone summer("CET-1CEST,M3.5.0,M10.5.0/3");
    // 120 days later is 7 July, inside the summer time that starts on the last Sunday of March, so
    // the same zone now gives two hours.
    EXPECT_EQ(FormatMailZone(kMarch2010 + 120 * 24 * 3600), "+0200");
}

TEST(GetHeader, LinesWithAndWithoutAttachments) {
    // Set before the header is made, because its Date line uses local time.
    const ScopedTimeZone zone("UTC0");
    CSMTPMessage message;
    message.m_From = CSMTPAddress("user@example.org");
    message.AddRecipient(CSMTPAddress("support@example.com"));
    message.AddRecipient(CSMTPAddress("Second", "second@example.com"));
    message.m_sSubject = "Velmora3 log";
    // An address without a name appears bare, one with a name puts the address in angle brackets,
    // and recipients are joined by a comma without a blank. X-Mailer is present even when empty,
    // whereas Cc and Reply-To are missing until they are set.
    const std::string common = "From: user@example.org\r\n"
                               "To: support@example.com,Second <second@example.com>\r\n"
                               "Subject: Velmora3 log\r\n"
                               "Date: Tue, 09 Mar 2010 16:05:09 +0000\r\n"
                               "X-Mailer: \r\n"
                               "MIME-Version: 1.0\r\n";
    EXPECT_EQ(message.GetHeader(kMarch2010),
              common + "Content-type: text/plain; charset=US-ASCII\r\n\r\n");

    // The attachment stays blank: its presence alone switches the content type to multipart.
    CSMTPAttachment attachment;
    message.AddAttachment(&attachment);
    message.AddRecipient(CSMTPAddress("cc@example.com"), RecipientType::Cc);
    message.m_ReplyTo = CSMTPAddress("reply@example.org");
    EXPECT_EQ(message.GetHeader(kMarch2010),
              "From: user@example.org\r\n"
              "To: support@example.com,Second <second@example.com>\r\n"
              "Cc: cc@example.com\r\n"
              "Subject: Velmora3 log\r\n"
              "Date: Tue, 09 Mar 2010 16:05:09 +0000\r\n"
              "X-Mailer: \r\n"
              "Reply-To: reply@example.org\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n\r\n");
    // Two recipients are of the To kind, at 0 and 1. The Cc address does not count among them, so
    // index 2 is out of range.
    EXPECT_THROW(message.GetRecipient(2), std::out_of_range);
    EXPECT_EQ(message.GetNumberOfRecipients(RecipientType::Bcc), 0);
}
