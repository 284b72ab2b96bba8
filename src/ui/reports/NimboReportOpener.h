#pragma once
// Opens the installation certificate window (report kind 5) on the checked files of the
// datalogger page: the files are read, then the window runs modally.
#include "ui/reports/ReportTypes.h"

// request.title: the page's report entry.
ReportShown OpenNimboReport(const ReportRequest& request);
