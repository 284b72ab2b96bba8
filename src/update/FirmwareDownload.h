#pragma once
// The download and unpacking steps of the automatic update window (its worker runs them).
#include "update/Downloader.h"

#include <string>

// Creates Firmware/VARDEX, VARDEX-II and VARDEX-HD in the data folder when missing and returns
// the folder of the instrument's family; for another family logs "Wrong family ID. found while
// downloading firmware file from the server" and returns an empty text.
std::string GetFirmwareFolder();

inline constexpr const char* kFirmwareFetchSuccess = "SUCCEESS";
inline constexpr const char* kFirmwareFetchError = "ERROR";

// Downloads the archive (the downloader's target) and unpacks it into UnpackFolder(target),
// with the day-log lines of each step. "SUCCEESS" or "ERROR"; an empty address is "ERROR" at
// once. Whether Cancel ended it is the downloader's AbortRequested().
std::string DownloadFirmware(Downloader& download);
