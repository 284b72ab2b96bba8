/*
 * Collects the names of the list's child elements in file order and stops at kMaxLanguages, so
 * later entries are left out without a message.
 */
#include "core/LanguageList.h"

#include "core/XmlTree.h"

std::vector<std::string> ReadLanguageList(const std::string& programFolder) {
    const XmlTreeNode list =
        XmlTreeNode::OpenFile(programFolder + "/Language/Language.xml", "Language");
    std::vector<std::string> names;
    for (int i = 0; i < list.ChildCount() && static_cast<int>(names.size()) < kMaxLanguages; ++i)
        names.push_back(XmlTreeNode::ChildAt(list, i).Name());
    return names;
}
