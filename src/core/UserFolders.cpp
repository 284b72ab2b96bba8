/*
 * Builds the folder tree under the user folder with one mkdir per folder. CreateUserFolders makes
 * the firmware and working folders, then CreateResourceTree makes Resource ahead of the three
 * family trees inside it. Since mkdir creates a single level, a parent has to be made before its
 * children.
 */
#include "core/Folders.h"
#include "core/Settings.h"

#include <initializer_list>
#include <sys/stat.h>

namespace {

// Folder creation failures are not reported: a later use of the folder reports its own failure.
void MakeFolders(const std::string& base, std::initializer_list<const char*> names) {
    // Names are made in list order, so "ChannelPlan/Sat" must follow "ChannelPlan"; the other way
    // round its mkdir would fail unnoticed.
    for (const char* name : names) {
        ::mkdir((base + "/" + name).c_str(), 0777);
    }
}

void CreatePlanFolders(const std::string& family) {
    ::mkdir(family.c_str(), 0777);
    MakeFolders(family, {"ChannelPlan", "ChannelPlan/Sat", "ChannelPlan/Ter"});
}

void CreateMediaFamilyTree(const std::string& family) {
    CreatePlanFolders(family);
    MakeFolders(family, {"Image", "Datalogger", "Video", "Skins", "Spectrum", "Constellation",
                         "Carrier", "Generic", "PrintScreen"});
}

} // namespace

// Relies on root/Resource existing already, as CreatePlanFolders makes only the last level of the
// family path.
void CreateResourceTreeVardex(const std::string& root) {
    const std::string family = root + "/Resource/VARDEX";
    CreatePlanFolders(family);
    MakeFolders(family, {"Datalogger"});
}

void CreateResourceTreeVardexII(const std::string& root) {
    CreateMediaFamilyTree(root + "/Resource/VARDEX-II");
}

void CreateResourceTreeVardexHD(const std::string& root) {
    const std::string family = root + "/Resource/VARDEX-HD";
    CreateMediaFamilyTree(family);
    MakeFolders(family, {"Language"});
}

void CreateResourceTree(const std::string& root) {
    MakeFolders(root, {"Resource"});
    CreateResourceTreeVardex(root);
    CreateResourceTreeVardexII(root);
    CreateResourceTreeVardexHD(root);
}

void CreateUserFolders() {
    MakeFolders(g_strUserFolder,
                {"Firmware", "Firmware/VARDEX", "Firmware/VARDEX-II", "Firmware/VARDEX-HD",
                 "BrantixFile", "BrantixFile/TEMP", "GetResource"});
    // An existing Resource folder only gets the family folders it lacks.
    CreateResourceTree(g_strUserFolder);
}
