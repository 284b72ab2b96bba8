/*
 * Turns an update package folder into a script run. UpdateFromIniPackage looks up the model name
 * in INI.xml and passes it to ProcessIniFile, which picks the folder's description, scans it for
 * the model's script and hands that script to an interpreter. A stage that fails logs a line and
 * returns its update code before any script starts. g_nUpdateStatus is set to kUpdateOk on entry
 * and takes the script's result at the end.
 */
#include "update/EquipmentUpdate.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FolderFiles.h"
#include "core/Folders.h"
#include "core/UpdateProgress.h"
#include "update/FirmwareTarget.h"
#include "update/PackageDescription.h"
#include "update/PackageFiles.h"
#include "update/PackageList.h"
#include "update/ProInterpreter.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"

#include <cerrno>

namespace {

// scriptListed speaks of the whole folder: some name contains ".PRO", not necessarily the script
// this description names.
struct DescriptionFile {
    std::string name; // as listed
    bool scriptListed = false;
};

// The last name in listing order that contains ".INI", and whether any name contains ".PRO".
std::optional<DescriptionFile> FindDescription(const std::string& folder) {
    std::optional<DescriptionFile> found;
    // Kept apart from found, because a ".PRO" name may be listed before the description and found
    // is replaced at each further ".INI" name.
    bool scriptListed = false;
    for (const std::string& name : SortedFolderEntries(folder)) {
        std::string upper = ToUpperText(name);
        // Tests for the text anywhere in the name, so "A.INI.BAK" counts as well, while "INI.xml"
        // does not.
        if (upper.find(".INI") != std::string::npos)
            found = DescriptionFile{name};
        if (upper.find(".PRO") != std::string::npos)
            scriptListed = true;
    }
    if (found)
        found->scriptListed = scriptListed;
    return found;
}

} // namespace

std::string PackageDescriptionName(const std::string& packageFolder) {
    const std::optional<DescriptionFile> found = FindDescription(packageFolder);
    return found ? found->name : std::string();
}

CEquipmentUpdate::CEquipmentUpdate() : CEquipmentUpdate(DefaultUpdateLink()) {}

// The link is held by reference and must outlive this object.
CEquipmentUpdate::CEquipmentUpdate(IUpdateLink& link) : m_link(link) {}

int CEquipmentUpdate::ConfirmTarget() {
    if (m_targetConfirmed)
        return kUpdateOk;
    const int result = ConfirmFirmwareTarget(m_link);
    // Only a success is remembered; after a failure the next call asks the instrument again.
    m_targetConfirmed = result == kUpdateOk;
    return result;
}

int CEquipmentUpdate::UpdateFromIniPackage(CProInterpreter* interpreter,
                                           const std::string& packageFolder) {
    g_nUpdateStatus = kUpdateOk;
    const std::string folder = TrimText(packageFolder);
    auto iniXml = FindFileInFolder(g_strProgramFolder, "INI.xml");
    if (!iniXml) {
        WriteLog("INI file not found");
        return kUpdateIniNotFound;
    }
    EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    auto modelName = MatchIniEntries(LoadIniEntries(*iniXml), identity.name, identity.modelId);
    if (!modelName) {
        WriteLog("Improper configuration in INI File ");
        return kUpdateNoIniEntry;
    }
    int result = ProcessIniFile(interpreter, folder, *modelName);
    // Also covers the early returns of ProcessIniFile, which leave the progress as it is.
    ResetUpdateProgress();
    return result;
}

int CEquipmentUpdate::ProcessIniFile(CProInterpreter* interpreter, const std::string& packageFolder,
                                     const std::string& modelName) {
    g_nUpdateStatus = kUpdateOk;
    auto description = FindDescription(packageFolder);
    if (!description) {
        WriteLog(".INI file not found in the directory :" + packageFolder);
        return kUpdateIniNotFound;
    }
    if (!description->scriptListed) {
        WriteLog(".PRO file not found in the directory :" + packageFolder);
        return kUpdateNoScriptInFolder;
    }
    const std::string path = JoinPath(packageFolder, description->name);
    // Cleared so that an error left by an earlier call is not logged as the cause of this failure.
    errno = 0;
    auto lines = ReadPackageTextLines(path);
    if (!lines) {
        WriteLog(SystemErrorText() + " : " + path);
        return kUpdateDescriptionUnreadable;
    }
    DescriptionScan scan =
        ScanPackageDescription(*lines, modelName, g_pEquipmentInfo->Identity().modelId);
    // ScriptNamed alone goes on to the run. A missing section and a missing script line share one
    // code and differ in the log text.
    switch (scan.outcome) {
    case DescriptionScan::Outcome::ScriptNamed:
        break;
    case DescriptionScan::Outcome::ModelNotNamed:
        WriteLog("Equipment not supported for this update, to the version : ");
        return kUpdateModelNotSupported;
    case DescriptionScan::Outcome::NoSection:
        WriteLog("No section for the model id of " + modelName +
                 " in the package description : " + path);
        return kUpdatePackageIncomplete;
    case DescriptionScan::Outcome::NoScript:
        WriteLog("No PATCHFILE line in the section of " + modelName +
                 " in the package description : " + path);
        return kUpdatePackageIncomplete;
    }
    // The earlier test showed that some script is in the folder; this one asks for the very script
    // the description names.
    if (!FindFileInFolder(packageFolder, scan.scriptName)) {
        WriteLog(".PRO file not specified in (.INI) file");
        return kUpdateScriptMissing;
    }
    CProInterpreter ownInterpreter(m_link);
    // A null interpreter means a run with the local one, which works on this object's link.
    CProInterpreter& run = interpreter ? *interpreter : ownInterpreter;
    int result = run.RunProFile(packageFolder, scan.scriptName, "");
    g_nUpdateStatus = result;
    ResetUpdateProgress();
    return result;
}
