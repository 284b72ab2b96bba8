/*
 * Wraps the folder, download and unpacking steps of a firmware update with their log lines. The
 * download and unpacking results go back to the caller unchanged, and a stop is told apart from an
 * error so that it is not logged as one.
 */
#include "update/FirmwareDownload.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "update/ServerRules.h"

#include <filesystem>

std::string GetFirmwareFolder() {
    std::error_code error;
    // All three family folders are made, whichever instrument is connected. The error_code
    // overload reports a failure without throwing.
    for (const int family : {10, 20, 60})
        std::filesystem::create_directories(FirmwareFolderFor(g_strUserFolder, family), error);
    const std::string folder =
        FirmwareFolderFor(g_strUserFolder, g_pEquipmentInfo->Identity().familyId);
    if (folder.empty())
        WriteLog("Wrong family ID. found while downloading firmware file from the server");
    return folder;
}

DownloadResult DownloadFirmware(Downloader& download) {
    // Answered without calling Run, so httpStatus and curlCode stay 0 and nothing is logged.
    if (download.Address().empty()) {
        DownloadResult none;
        none.status = DownloadStatus::Failed;
        none.reason = "no archive address";
        return none;
    }
    const DownloadResult fetched = download.Run();
    if (!fetched && fetched.status != DownloadStatus::Aborted) {
        WriteLog("Error in downloading firmware file from Server to PC : " + fetched.reason);
    }
    return fetched;
}

UnpackResult UnzipFirmware(const std::string& archivePath) {
    WriteLog("Unzipping the downloaded firmware file");
    const UnpackResult unpacked = UnpackArchive(archivePath, UnpackFolder(archivePath));
    if (unpacked)
        WriteLog("Unzipping successful");
    else if (unpacked.status != UnpackStatus::Stopped)
        WriteLog("Error in Unzipping : " + UnpackFailureText(unpacked));
    return unpacked;
}
