#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/XmlTree.h"

void LoadLanguageTexts(CEquipmentInfo& record, const std::string& language) {
    record.SetTexts(LanguageTable{});
    const XmlTreeNode document =
        XmlTreeNode::OpenFile(g_strProgramFolder + "/Language/" + language + ".xml");
    const XmlTreeNode texts = XmlTreeNode::ChildAt(document, 0);
    LanguageTable table;
    for (int i = 0; i < texts.ChildCount(); ++i) {
        table.Append(XmlTreeNode::ChildAt(texts, i).Text());
    }
    record.SetTexts(std::move(table));
}
