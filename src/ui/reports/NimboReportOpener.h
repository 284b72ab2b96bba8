#pragma once
// Opens the installation certificate window (report kind 5) on the checked files of the
// datalogger page and runs it modally.
#include <string>

class QWidget;

// fileList: the checked names, each followed by ";". title: the page's report entry.
void OpenNimboReport(QWidget* page, const std::string& folder, const std::string& fileList,
                     const std::string& title);
