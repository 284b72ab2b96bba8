#pragma once
// Opens the regulatory report frame (report kinds 0-3) on the checked files of the datalogger
// page and runs it modally.
#include <string>

class QWidget;

// fileList: the checked names, each followed by ";". False when the first file did not load
// (the parser has told the user where it tells); true once the frame has been closed.
bool OpenRegulatoryReport(QWidget* page, int reportType, const std::string& folder,
                          const std::string& fileList);
