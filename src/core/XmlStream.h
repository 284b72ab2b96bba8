#pragma once
// An XML document written to its file as it is made, for documents too large to hold as a tree
// (the generic report of the largest datalogger file). Its bytes are those the tree writer gives
// the same document: UTF-16LE with a byte-order mark, one tab per level, texts kept to what XML
// 1.0 holds. The file is replaced whole or not at all.
#include "core/ReplaceFile.h"

#include <string>
#include <string_view>
#include <vector>

class XmlStreamWriter {
public:
    explicit XmlStreamWriter(std::string path);

    // <?xml version="1.0"?> as the first line; the elements after it start at the left margin.
    void Declaration();
    // "<name>" on its own line; what follows goes one level deeper until Close.
    void Open(std::string_view name);
    // "</name>" of the element opened last.
    void Close();
    // "<name>text</name>" on one line.
    void TextElement(std::string_view name, std::string_view text);
    // "<name>", the content in a CDATA section one level deeper, "</name>".
    void CDataElement(std::string_view name, std::string_view content);
    // The same with one attribute: <name attribute="value">.
    void CDataElement(std::string_view name, std::string_view attribute, std::string_view value,
                      std::string_view content);

    // Closes what is open and puts the file in place: 0, 15 (cannot be made) or 16 (cannot be
    // written), as the tree writer answers. Characters left out are logged once.
    int Finish();

private:
    void Indent();
    void OpenTag(std::string_view name, std::string_view attribute, std::string_view value);
    void CDataAndClose(std::string_view content);
    void FlushWhenFull();
    void Flush();

    std::string m_path;
    PendingFile m_file;
    std::string m_buffer; // UTF-8 not yet written
    bool m_started = false;
    bool m_writeFailed = false;
    std::vector<std::string> m_open;
    size_t m_dropped = 0;
};
