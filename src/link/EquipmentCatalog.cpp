/*
 * Turns Equipment.xml into full records or into the list of baud texts to scan. Both readers open
 * the file on each call and walk its children through Entries, sharing no state. Records match
 * element names exactly through FieldNamed, while the baud list looks up Baud directly.
 */
#include "link/EquipmentCatalog.h"

#include "core/Folders.h"
#include "core/XmlTree.h"

#include <algorithm>

namespace {

constexpr size_t kMaxScanBauds = 100;

XmlTreeNode EquipmentElement() {
    return XmlTreeNode::OpenFile(g_strProgramFolder + "/Equipment.xml", "Equipment");
}

std::vector<XmlTreeNode> Entries(const XmlTreeNode& equipment) {
    std::vector<XmlTreeNode> entries;
    for (int i = 0; i < equipment.ChildCount(); ++i) {
        entries.push_back(XmlTreeNode::ChildAt(equipment, i));
    }
    return entries;
}

// Points into the caller's entry, so it is valid only while that lives; null means an unknown
// element, which the caller skips.
std::string* FieldNamed(EquipmentEntry& entry, const std::string& name) {
    if (name == "Name")
        return &entry.name;
    if (name == "Baud")
        return &entry.baud;
    if (name == "Command")
        return &entry.command;
    if (name == "Version")
        return &entry.version;
    if (name == "EID")
        return &entry.eid;
    if (name == "CmdType")
        return &entry.cmdType;
    if (name == "RecoveryFilePath" || name == "path")
        return &entry.recoveryFilePath;
    if (name == "BootFlag")
        return &entry.bootFlag;
    if (name == "ID")
        return &entry.id;
    return nullptr;
}

} // namespace

std::vector<EquipmentEntry> ReadEquipmentEntries() {
    std::vector<EquipmentEntry> entries;
    // Lives outside the loop so values carry over: if the first entry has Baud 9600 and the second
    // none, both get 9600.
    EquipmentEntry current;
    for (const XmlTreeNode& node : Entries(EquipmentElement())) {
        for (int i = 0; i < node.ChildCount(); ++i) {
            const XmlTreeNode field = XmlTreeNode::ChildAt(node, i);
            if (std::string* target = FieldNamed(current, field.Name())) {
                *target = field.Text();
            }
        }
        entries.push_back(current);
    }
    return entries;
}

std::vector<std::string> ReadScanBauds() {
    std::vector<std::string> bauds;
    for (const XmlTreeNode& node : Entries(EquipmentElement())) {
        const std::string baud = XmlTreeNode::ChildByName(node, "Baud").Text();
        // Bauds 9600, 115200, 9600 give two texts; once the list is full, further new ones are
        // dropped.
        if (std::find(bauds.begin(), bauds.end(), baud) == bauds.end() &&
            bauds.size() < kMaxScanBauds) {
            bauds.push_back(baud);
        }
    }
    return bauds;
}
