/*
 * Turns element calls into indented XML text in memory and passes it on to a pending file in
 * chunks. m_open is the stack of element names still open: its size sets the indentation and its
 * top names the next closing tag. Text gathers as UTF-8 in m_buffer, and Close triggers a Flush
 * once the limit is reached. Finish must come last, since it writes the remainder and commits the
 * file.
 */
#include "core/XmlStream.h"

#include "core/DayLog.h"
#include "core/TextCodec.h"
#include "core/WriteSteps.h"
#include "core/XmlText.h"
#include "core/XmlTree.h"

namespace {

constexpr size_t kFlushBytes = 1 << 20;

} // namespace

// m_path is declared before m_file, so it takes its copy before the parameter is moved from.
XmlStreamWriter::XmlStreamWriter(std::string path) : m_path(path), m_file(std::move(path)) {}

void XmlStreamWriter::Declaration() {
    m_buffer += "<?xml version=\"1.0\"?>\n";
}

void XmlStreamWriter::Indent() {
    m_buffer.append(m_open.size(), '\t');
}

void XmlStreamWriter::Open(std::string_view name) {
    OpenTag(name, {}, {});
}

void XmlStreamWriter::OpenTag(std::string_view name, std::string_view attribute,
                              std::string_view value) {
    Indent();
    m_buffer.append("<").append(name);
    if (!attribute.empty()) {
        m_buffer.append(" ").append(attribute).append("=\"");
        m_dropped += AppendXmlAttributeValue(m_buffer, value);
        m_buffer += '"';
    }
    m_buffer.append(">\n");
    m_open.emplace_back(name);
}

void XmlStreamWriter::Close() {
    if (m_open.empty())
        return;
    // The name leaves the stack before Indent runs, so the closing tag lines up with its opening
    // tag: with two elements open, the inner one closes after one tab.
    const std::string name = std::move(m_open.back());
    m_open.pop_back();
    Indent();
    m_buffer.append("</").append(name).append(">\n");
    FlushWhenFull();
}

void XmlStreamWriter::TextElement(std::string_view name, std::string_view text) {
    Indent();
    m_buffer.append("<").append(name).append(">");
    m_dropped += AppendXmlText(m_buffer, text);
    m_buffer.append("</").append(name).append(">\n");
}

void XmlStreamWriter::CDataElement(std::string_view name, std::string_view content) {
    Open(name);
    CDataAndClose(content);
}

void XmlStreamWriter::CDataElement(std::string_view name, std::string_view attribute,
                                   std::string_view value, std::string_view content) {
    OpenTag(name, attribute, value);
    CDataAndClose(content);
}

void XmlStreamWriter::CDataAndClose(std::string_view content) {
    Indent();
    m_buffer += "<![CDATA[";
    m_dropped += AppendXmlRaw(m_buffer, content);
    m_buffer += "]]>\n";
    Close();
}

void XmlStreamWriter::FlushWhenFull() {
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

// The buffer ends after a whole element, so it holds whole UTF-8 characters.
void XmlStreamWriter::Flush() {
    CountWriteStep();
    std::string bytes = m_started ? std::string() : std::string("\xFF\xFE");
    m_started = true;
    bytes += Utf16LeToBytes(Utf8ToUtf16(m_buffer));
    m_buffer.clear();
    // After a failed write, later chunks are still converted and cleared but no longer written, so
    // the buffer does not pile up and Finish can report the failure.
    if (!m_writeFailed && !m_file.Write(bytes))
        m_writeFailed = true;
}

int XmlStreamWriter::Finish() {
    while (!m_open.empty())
        Close();
    // Tested ahead of m_writeFailed, so a file that never opened answers with the open error
    // whatever earlier flushes did.
    if (!m_file.IsOpen())
        return kXmlCannotOpenForWriting;
    Flush();
    if (m_dropped != 0)
        WriteLog(XmlCharactersLeftOutLine(m_path, m_dropped));
    if (m_writeFailed) {
        m_file.Discard();
        return kXmlCannotWrite;
    }
    const ReplaceResult committed = m_file.Commit();
    if (committed)
        return kXmlNoError;
    return committed.status == ReplaceStatus::CannotOpen ? kXmlCannotOpenForWriting
                                                         : kXmlCannotWrite;
}
