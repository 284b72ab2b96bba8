#pragma once
// The download and unpacking steps of the automatic update, each with its day-log lines.
#include "update/Downloader.h"
#include "update/Unpacker.h"

#include <string>

// Creates Firmware/VARDEX, VARDEX-II and VARDEX-HD in the data folder when missing and returns
// the folder of the instrument's family; for another family logs "Wrong family ID. found while
// downloading firmware file from the server" and returns an empty text.
std::string GetFirmwareFolder();

// Downloads the archive to the downloader's target. A failure writes "Error in downloading firmware
// file from Server to PC : " and its reason; an abort writes nothing (whoever aborted says why).
// An empty address fails at once.
DownloadResult DownloadFirmware(Downloader& download);

// Unpacks the archive into UnpackFolder(archivePath): "Unzipping the downloaded firmware file",
// then "Unzipping successful", or "Error in Unzipping : " and the reason (nothing when stopped).
UnpackResult UnzipFirmware(const std::string& archivePath);
