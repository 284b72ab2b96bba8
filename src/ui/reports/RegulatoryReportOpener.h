#pragma once
// Opens the regulatory report frame (report kinds 0-3) on the checked files of the datalogger
// page: the first file is read, then the frame runs modally.
#include "ui/reports/ReportTypes.h"

// Nothing shown when the list names no file; the user is told when the first file does not load.
ReportShown OpenRegulatoryReport(const ReportRequest& request);
