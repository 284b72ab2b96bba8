#pragma once
// The files of a report read before its window opens. The datalogger page waits meanwhile, its
// controls disabled, with the bar over its report frame; the bar is the page's report window
// until the report opens, so a page that closes its report window forgets the reading. Once
// read, `open` runs from the event loop (the report window may run modally).
#include "reports/DataLoggerParser.h"
#include "ui/reports/ReportTypes.h"

#include <functional>
#include <string>

// `read` reads on the job's thread and says whether the report can open (the user is told of a
// file that cannot, as `read` returns it for `fileName`).
ReportShown ReadBeforeOpening(const ReportRequest& request, const std::string& fileName,
                              std::function<DataloggerRead()> read, std::function<void()> open);
