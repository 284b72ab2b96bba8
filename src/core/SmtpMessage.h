#pragma once
// The parts of one e-mail: addresses, attachments held as base64 text, the header and the
// encodings of the text that go on the wire.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

class CSMTPAddress {
public:
    CSMTPAddress() = default;
    explicit CSMTPAddress(std::string address) : m_address(std::move(address)) {}
    CSMTPAddress(std::string friendlyName, std::string address)
        : m_friendlyName(std::move(friendlyName)), m_address(std::move(address)) {}

    // "name <address>", or the bare address without a name.
    std::string GetRegularFormat() const;
    const std::string& Address() const { return m_address; }
    bool IsEmpty() const { return m_friendlyName.empty() && m_address.empty(); }

private:
    std::string m_friendlyName;
    std::string m_address;
};

class CSMTPAttachment {
public:
    // Reads the whole file as base64; the title and file name become the path's last part.
    bool Attach(const std::string& path);
    const std::string& Title() const { return m_title; }
    const std::string& FileName() const { return m_fileName; }
    const std::string& EncodedData() const { return m_encoded; }
    size_t EncodedLength() const { return m_encoded.size(); }

private:
    std::string m_title;
    std::string m_fileName;
    std::string m_encoded;
};

enum class RecipientType { To = 0, Cc = 1, Bcc = 2 };

class CSMTPMessage {
public:
    virtual ~CSMTPMessage() = default;

    CSMTPAddress m_From;
    std::string m_sSubject;
    std::string m_sXMailer;
    CSMTPAddress m_ReplyTo;
    std::string m_sBody;

    void AddRecipient(const CSMTPAddress& address, RecipientType type = RecipientType::To);
    int GetNumberOfRecipients(RecipientType type = RecipientType::To) const;
    // Throws std::out_of_range for an index outside the list.
    const CSMTPAddress& GetRecipient(int index, RecipientType type = RecipientType::To) const;
    // The attachment belongs to the caller and must outlive the message.
    void AddAttachment(const CSMTPAttachment* attachment) { m_attachments.push_back(attachment); }
    const std::vector<const CSMTPAttachment*>& Attachments() const { return m_attachments; }

    // The header lines for the time given, each ending in CR LF, and the empty line.
    virtual std::string GetHeader(std::time_t now) const;
    std::string GetHeader() const { return GetHeader(std::time(nullptr)); }
    // Doubles the point at the start of every line (SMTP transparency).
    static void EscapeLeadingDots(std::string& text);

private:
    std::vector<CSMTPAddress>& List(RecipientType type);
    const std::vector<CSMTPAddress>& List(RecipientType type) const;
    static std::string JoinedRegularForms(const std::vector<CSMTPAddress>& addresses);

    std::vector<CSMTPAddress> m_to;
    std::vector<CSMTPAddress> m_cc;
    std::vector<CSMTPAddress> m_bcc;
    std::vector<const CSMTPAttachment*> m_attachments;
};

// Base64 with a CR LF after every 76 characters and after the last group.
std::string EncodeBase64(std::string_view bytes);
// Plain base64 on one line, for the AUTH LOGIN exchange.
std::string EncodeBase64Line(std::string_view bytes);
// "Tue, 09 Mar 2010 17:05:09 " in the local time, English names; empty when the time cannot be
// converted.
std::string FormatMailDate(std::time_t time);
// "+0100": the local time's distance from UTC at that time, daylight saving included.
std::string FormatMailZone(std::time_t time);
// Every line end becomes CR LF (a lone CR or LF included).
std::string WithCrLfLineEnds(std::string_view text);
// Quoted-printable (RFC 2045) of text whose lines end in CR LF: line ends stay hard breaks,
// lines longer than 76 characters get soft breaks, blanks before a line end are encoded.
std::string EncodeQuotedPrintable(std::string_view text);
