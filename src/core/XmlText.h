#pragma once
// Texts as an XML 1.0 document may hold them, for the tree writer and the streamed writer alike.
// Characters XML 1.0 cannot hold (the controls other than tab, line feed and carriage return;
// U+FFFE and U+FFFF) are left out; each call returns how many it left out.
#include <cstddef>
#include <string>
#include <string_view>

// "&", "<", ">", '"' and "'" as entities: attribute values and texts.
size_t AppendXmlEscaped(std::string& out, std::string_view text);
// A text node: escaped, with white space at either end written as character references, which
// the reader would otherwise drop.
size_t AppendXmlText(std::string& out, std::string_view text);
// An attribute value: escaped, with tab, line feed and carriage return as character references,
// which the reader would otherwise turn into blanks.
size_t AppendXmlAttributeValue(std::string& out, std::string_view text);
// The content of a section copied raw (CDATA, comment).
size_t AppendXmlRaw(std::string& out, std::string_view text);
// The log line of a file whose texts lost characters.
std::string XmlCharactersLeftOutLine(const std::string& path, size_t count);
