#pragma once
// The report kinds the datalogger page offers, in the order of its report combo, and the openers
// registered for them. A kind without an opener stays listed but cannot be chosen.
#include <QRect>

#include <functional>
#include <string>

class QWidget;

enum ReportType : int {
    TdtReport = 0,
    IctReport = 1,
    FenitelIctReport = 2,
    FenitelTdtReport = 3,
    GenericReport = 4,
    NimboReport = 5,
};
inline constexpr int kReportTypeCount = 6;

// What View hands an opener: the page, the kind, the folder and its checked files (each name
// followed by ";"), the combo entry's text, and the page's frame for a report shown on the page.
struct ReportRequest {
    QWidget* page = nullptr;
    int reportType = 0;
    std::string folder;
    std::string fileList;
    std::string title;
    QRect frame;
};

// loaded: false when the report's files did not load (the opener has told the user). A report
// that stays on the page as a child window is handed back, so that the page can close it when
// the next View, a folder or kind change or the window's close makes it stale.
struct ReportShown {
    bool loaded = false;
    QWidget* child = nullptr;
};

using ReportOpener = std::function<ReportShown(const ReportRequest&)>;

// The opener of a kind; empty when none is registered (or the kind is outside 0-5).
ReportOpener FindReportOpener(int reportType);
// Replaces the opener of a kind and returns the one it replaced (tests put it back).
ReportOpener SetReportOpener(int reportType, ReportOpener opener);
