#include "ui/reports/NimboReportOpener.h"

#include "ui/reports/VM3NimboDlg.h"

void OpenNimboReport(QWidget* page, const std::string& folder, const std::string& fileList,
                     const std::string& title) {
    CVM3NimboDlg dialog(folder, fileList, title, page);
    dialog.exec();
}
