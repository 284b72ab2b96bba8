/*
 * Loads the entries of an INI.xml file and finds the one that names the connected instrument.
 * LoadIniEntries flattens each entry to name and text pairs, and MatchIniEntries walks those
 * pairs.
 */
#include "update/PackageList.h"

#include "core/XmlTree.h"
#include "update/ScriptText.h"

std::optional<std::string> MatchIniEntries(const std::vector<IniEntry>& entries,
                                           const std::string& modelName, int modelId) {
    std::string name;
    std::string id;
    for (const IniEntry& entry : entries) {
        bool matched = false;
        for (const auto& [element, value] : entry) {
            if (element == "Name")
                name = value;
            else if (element == "ID")
                id = value;
            // With name "A" and id "1F" in one entry and only id "20" in the next, model "A" with
            // 0x20 matches the second entry through the remembered name.
            if (name == modelName && ReadHexNumber(id) == modelId)
                matched = true;
        }
        if (matched)
            return name;
    }
    return std::nullopt;
}

std::vector<IniEntry> LoadIniEntries(const std::string& path) {
    XmlTreeNode root = XmlTreeNode::OpenFile(path, "INI");
    // The INI element sits one level down when the reader hands back the declaration as root.
    if (root.IsDeclaration())
        root = XmlTreeNode::ChildByName(root, "INI");
    std::vector<IniEntry> entries;
    for (int i = 0; i < root.ChildCount(); ++i) {
        XmlTreeNode entryNode = XmlTreeNode::ChildAt(root, i);
        IniEntry entry;
        for (int j = 0; j < entryNode.ChildCount(); ++j) {
            XmlTreeNode child = XmlTreeNode::ChildAt(entryNode, j);
            entry.emplace_back(child.Name(), child.Text());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}
