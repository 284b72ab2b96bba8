#pragma once
// The rules of the regulatory report page, without windows: the captions and writers by report
// kind, the check of the branch page's choices, the type-change rule, the base name of the output
// files and the boxes that end Generate Report.
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "reports/TdtReports.h"

#include <optional>
#include <string>
#include <vector>

// Report kinds 0-3 of the datalogger page.
inline constexpr int kTdtReport = 0;
inline constexpr int kIctReport = 1;
inline constexpr int kFenitelIctReport = 2;
inline constexpr int kFenitelTdtReport = 3;

inline constexpr int kSatellitePlan = 5;
inline constexpr int kTerrestrialPlan = 7;

std::string RegulatoryCaption(int reportKind);
// Kinds 2 and 3 write XML, kinds 0 and 1 PDF.
bool WritesXml(int reportKind);
// The IF-test box: satellite files of kinds 1 and 2 only.
bool ShowsIfTestBox(int reportKind, int planKind);

// The file names of the page's list: each name followed by ";" (a last name without it is not
// taken), up to the first empty one.
std::vector<std::string> SplitFileList(const std::string& fileList);

// One row of the branch page: the branch text ("" for none) and the type text ("" for none).
struct BranchChoice {
    std::string branch;
    std::string type;
};

// Checks the choices and stores them in the report (assignments, best and worst points, input
// and output points). 0 when they pass, else the number of the language text that says why.
int ValidateGridInput(CTdtReports& report, const std::vector<BranchChoice>& rows, bool ifTest);

// What the type-change rule does to one row of the branch page.
struct TypeRowChange {
    bool clearType = false;    // the type list loses its selection (language text 328 shown)
    bool branchEnabled = true; // the branch list can be used
    bool clearBranch = false;  // the branch list loses its selection
};
// types: the type text of each row, none for a list without selection. The later of two rows
// with the same amplifier type loses its type.
std::vector<TypeRowChange> TypeChangeRule(const std::vector<std::optional<std::string>>& types);

struct ReportBox {
    std::string text;
    TextId caption;
    BoxKind kind;
};
// The boxes that end Generate Report: the CSV's own error box when it could not be written
// (csvError: the system's reason), then the box of the report kind. Without a report (valid:
// false, only the CSV was asked) a written CSV says that the report's output was not checked.
std::vector<ReportBox> GenerateBoxes(int reportKind, bool valid, int result,
                                     const std::optional<std::string>& csvError,
                                     const std::string& csvPath);

// Runs the writer of the report kind for the file's plan kind with base + ".pdf" or ".xml";
// its result, or -1 for a plan kind that has no writer.
int RunRegulatoryWriter(CTdtReports& report, int reportKind, const std::string& base);
