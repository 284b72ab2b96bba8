/*
 * Reads language files into tables in which a text's position is its number: the first child of
 * the texts element is text 0, and a TextId is used as that index. Reordering the elements of a
 * file would therefore change which text appears where.
 */
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/XmlTree.h"

namespace {

LanguageTable TextsOf(const XmlTreeNode& document) {
    const XmlTreeNode texts = XmlTreeNode::ChildAt(document, 0);
    LanguageTable table;
    for (int i = 0; i < texts.ChildCount(); ++i) {
        table.Append(XmlTreeNode::ChildAt(texts, i).Text());
    }
    return table;
}

std::string LanguageFile(const std::string& language) {
    return g_strProgramFolder + "/Language/" + language + ".xml";
}

// The boxes of a start that fails before any language file could be read.
std::optional<std::string> BuiltInEnglishText(TextId id) {
    switch (id) {
    case TextId::Error:
        return "Error";
    case TextId::LogFileCannotBeOpened:
        return "The log file cannot be opened.";
    default:
        return std::nullopt;
    }
}

} // namespace

void LoadLanguageTexts(CEquipmentInfo& record, const std::string& language) {
    // While the new file is being opened, the record already holds an empty table and not the
    // texts of the earlier language.
    record.SetTexts(LanguageTable{});
    record.SetTexts(TextsOf(XmlTreeNode::OpenFile(LanguageFile(language))));
}

std::optional<std::string> ShippedEnglishText(TextId id) {
    if (g_strProgramFolder.empty()) {
        return BuiltInEnglishText(id);
    }
    const int number = static_cast<int>(id);
    // The file is read again on each call. A read error is only a code here, so it leads to the
    // built-in text below.
    const XmlReadResult english = ReadXmlFile(LanguageFile("English"));
    if (english.code == kXmlNoError) {
        const LanguageTable table = TextsOf(english.node);
        // With 10 texts the numbers 0 to 9 are valid; a file that is too short also falls back to
        // the built-in text.
        if (number >= 0 && static_cast<size_t>(number) < table.Count()) {
            return table.At(number);
        }
    }
    return BuiltInEnglishText(id);
}
