#include "update/FirmwareDownload.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "update/ServerRules.h"
#include "update/Unpacker.h"

#include <filesystem>

std::string GetFirmwareFolder() {
    std::error_code error;
    for (const int family : {10, 20, 60})
        std::filesystem::create_directories(FirmwareFolderFor(g_strUserFolder, family), error);
    const std::string folder =
        FirmwareFolderFor(g_strUserFolder, g_pEquipmentInfo->Identity().familyId);
    if (folder.empty())
        WriteLog("Wrong family ID. found while downloading firmware file from the server");
    return folder;
}

std::string DownloadFirmware(Downloader& download) {
    if (download.Address().empty())
        return kFirmwareFetchError;
    const DownloadResult fetched = download.Run();
    if (!fetched) {
        WriteLog("Error in downloading firmware file from Server to PC");
        return kFirmwareFetchError;
    }
    WriteLog("Unzipping the downloaded firmware file");
    if (!UnpackArchive(download.Target(), UnpackFolder(download.Target()))) {
        WriteLog("Error in Unzipping");
        return kFirmwareFetchError;
    }
    WriteLog("Unzipping successful");
    return kFirmwareFetchSuccess;
}
