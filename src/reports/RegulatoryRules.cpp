/*
 * Decides what the regulatory report page accepts, which writer runs and what the user is told at
 * the end. ValidateGridInput applies its rules in a fixed order, stops at the first broken one and
 * fills the report's points on the way. RunRegulatoryWriter reads the input and output points from
 * that same report and picks the writer by report kind and plan kind. GenerateBoxes turns a
 * writer's result into messages. Point types are compared as whole texts with what LanguageText
 * returns, so the rows must hold exactly that wording.
 */
#include "reports/RegulatoryRules.h"

#include "core/EquipmentInfo.h"
#include "reports/MeasurementKind.h"
#include "reports/ReportTexts.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

struct KindTexts {
    TextId failure;
    TextId success;
};

// Any kind not listed gets the TDT texts, not only kTdtReport.
KindTexts TextsOf(int reportKind) {
    switch (reportKind) {
    case kIctReport:
        return {TextId::IctNotGenerated, TextId::IctGenerated};
    case kFenitelIctReport:
        return {TextId::FenitelIctNotGenerated, TextId::FenitelIctGenerated};
    case kFenitelTdtReport:
        return {TextId::FenitelTdtNotGenerated, TextId::FenitelTdtGenerated};
    default:
        return {TextId::TdtNotGenerated, TextId::TdtGenerated};
    }
}

// The texts are fetched when an object is made, so each check makes one and passes it on by
// reference.
struct PointTypes {
    std::string input = LanguageText(TextId::AmplifierInput);
    std::string output = LanguageText(TextId::AmplifierOutput);
    std::string best = LanguageText(TextId::BestPoint);
    std::string worst = LanguageText(TextId::WorstPoint);
    bool IsAmplifier(const std::string& type) const { return type == input || type == output; }
};

// Step 3: the amplifier points; 0, 324 or 328.
int CheckAmplifierPoints(CTdtReports& report, const std::vector<BranchChoice>& rows, bool ifTest,
                         const PointTypes& types) {
    int inputs = 0;
    int outputs = 0;
    for (size_t t = 0; t < rows.size(); ++t) {
        if (rows[t].type == types.input) {
            ++inputs;
            // An IF test has no amplifier points, so the report's input and output points stay as
            // they were.
            if (!ifTest) {
                report.m_nInputPoint = static_cast<int>(t);
            }
        } else if (rows[t].type == types.output) {
            ++outputs;
            if (!ifTest) {
                report.m_nOutputPoint = static_cast<int>(t);
            }
        }
    }
    // In an IF test a single point of either type is already a failure.
    if (ifTest) {
        return inputs + outputs > 0 ? static_cast<int>(TextId::IfTestWithAmplifierPoint) : 0;
    }
    // Only duplicates fail here. A missing input or output passes and is caught later in
    // ValidateGridInput, after the assignments are stored.
    return inputs > 1 || outputs > 1 ? static_cast<int>(TextId::OneAmplifierPointEach) : 0;
}

// Rows "1"/best and "1"/worst do not clash, two rows "1"/best do. Rows without a branch do not
// clash with each other, whatever their types.
bool SharesBranchAndType(const std::vector<BranchChoice>& rows, size_t i) {
    for (size_t j = 0; j < rows.size(); ++j) {
        if (j != i && !rows[j].branch.empty() && rows[j].branch == rows[i].branch &&
            rows[j].type == rows[i].type) {
            return true;
        }
    }
    return false;
}

// Step 4: the assignments and the best and worst points; 0 or 330.
int StoreAssignments(CTdtReports& report, const std::vector<BranchChoice>& rows,
                     const PointTypes& types) {
    // Drops the assignments of an earlier check and makes one empty entry per row, so the row
    // index is also the index of the assignment.
    report.m_PointAssignment.assign(rows.size(), {});
    for (size_t i = 0; i < rows.size(); ++i) {
        const BranchChoice& row = rows[i];
        report.m_PointAssignment[i] = {row.branch, row.type};
        // Leaves at the first clash with the rows up to this one already stored; the report's
        // points are complete only when the whole check returns 0.
        if (!row.type.empty() && SharesBranchAndType(rows, i)) {
            return static_cast<int>(TextId::SameBranchAndType);
        }
        // A row without a branch keeps its assignment but is not listed as a best or worst point.
        if (row.branch.empty()) {
            continue;
        }
        const BranchPoint point{static_cast<int>(i), row.branch, row.type};
        if (row.type == types.best) {
            report.m_BestPoints.push_back(point);
            ++report.m_nBestCount;
        } else if (row.type == types.worst) {
            report.m_WorstPoints.push_back(point);
            ++report.m_nWorstCount;
        }
    }
    return 0;
}

// Every branch number is used by an even number of points, and some point is best or worst.
int CheckBranchPairs(const std::vector<BranchChoice>& rows, const PointTypes& types) {
    for (const BranchChoice& row : rows) {
        // Amplifier points are the only types that may stand without a branch.
        if (row.branch.empty() && !row.type.empty() && !types.IsAmplifier(row.type)) {
            return static_cast<int>(TextId::PointNeedsBranch);
        }
    }
    std::vector<std::string> branches;
    for (const BranchChoice& row : rows) {
        if (!row.branch.empty()) {
            branches.push_back(row.branch);
        }
    }
    // Equal branches cancel in pairs by being emptied. With 1, 2, 1, 2 the first pass empties both
    // 1s and the second both 2s, so all pass. With 1, 1, 1 the first two cancel and the third is
    // left over, which fails. The inner loop ends once entry i is empty, so each entry takes one
    // partner only.
    for (size_t i = 0; i < branches.size(); ++i) {
        for (size_t j = i + 1; j < branches.size() && !branches[i].empty(); ++j) {
            if (branches[i] == branches[j]) {
                branches[i].clear();
                branches[j].clear();
            }
        }
        if (!branches[i].empty()) {
            return static_cast<int>(TextId::BranchNeedsBestAndWorst);
        }
    }
    // A grid with no choices at all gets this far in an IF test and fails here.
    const bool marked = std::any_of(rows.begin(), rows.end(), [&types](const BranchChoice& row) {
        return row.type == types.best || row.type == types.worst;
    });
    return marked ? 0 : static_cast<int>(TextId::MarkBestAndWorst);
}

} // namespace

std::string RegulatoryCaption(int reportKind) {
    switch (reportKind) {
    case kTdtReport:
        return "Espa\u00F1a:Adecuaci\u00F3n de instalaciones a la TDT ORDEN ITC/1077/2006, de 6 "
               "de abril.";
    case kIctReport:
        return "Espa\u00F1a:Reglamento Regulador de las ICT.ORDEN CTE/1296/2003, de 14 de mayo.";
    case kFenitelIctReport:
        return "FENITEL DIGITAL - Protocolo ICT";
    case kFenitelTdtReport:
        return "FENITEL DIGITAL - Protocolo TDT";
    default:
        return {};
    }
}

bool WritesXml(int reportKind) {
    return reportKind == kFenitelIctReport || reportKind == kFenitelTdtReport;
}

bool ShowsIfTestBox(int reportKind, int planKind) {
    return planKind == kSatellitePlan &&
           (reportKind == kIctReport || reportKind == kFenitelIctReport);
}

// "a;b;c" gives a and b, since c has no ";" after it. "a;;b;" gives only a: the second ";" is
// found at the start position itself, which ends the loop.
std::vector<std::string> SplitFileList(const std::string& fileList) {
    std::vector<std::string> names;
    size_t at = 0;
    for (size_t end = fileList.find(';'); end != std::string::npos && end > at;
         end = fileList.find(';', at)) {
        names.push_back(fileList.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// When several rules are broken, the order of the checks decides which text the user sees. A row
// with neither branch nor type breaks none of the rules about single rows.
int ValidateGridInput(CTdtReports& report, const std::vector<BranchChoice>& rows, bool ifTest) {
    const PointTypes types;
    // StoreAssignments appends and counts up, so without this reset a second check would list the
    // points of the first one again.
    report.m_nBestCount = 0;
    report.m_nWorstCount = 0;
    report.m_BestPoints.clear();
    report.m_WorstPoints.clear();
    for (const BranchChoice& row : rows) {
        if (!row.branch.empty() && row.type.empty()) {
            return static_cast<int>(TextId::BranchNeedsType);
        }
    }
    if (const int failure = CheckAmplifierPoints(report, rows, ifTest, types)) {
        return failure;
    }
    if (const int failure = StoreAssignments(report, rows, types)) {
        return failure;
    }
    if (!ifTest) {
        const auto typed = [&rows](const std::string& type) {
            return std::any_of(rows.begin(), rows.end(),
                               [&type](const BranchChoice& row) { return row.type == type; });
        };
        // Together with the check for duplicates above, this leaves exactly one input and one
        // output, so both stored row numbers belong to the present rows.
        if (!typed(types.input) || !typed(types.output)) {
            return static_cast<int>(TextId::AmplifierPointMissing);
        }
    }
    return CheckBranchPairs(rows, types);
}

// For input, best, input: row 0 keeps its type but loses its branch and the use of the branch
// list, row 1 keeps the defaults, and row 2 loses type and branch while its branch list stays
// usable.
std::vector<TypeRowChange> TypeChangeRule(const std::vector<std::optional<std::string>>& types) {
    const PointTypes names;
    std::vector<TypeRowChange> changes(types.size());
    bool inputSeen = false;
    bool outputSeen = false;
    for (size_t t = 0; t < types.size(); ++t) {
        if (!types[t]) {
            continue;
        }
        const std::string& type = *types[t];
        if (!names.IsAmplifier(type)) {
            continue;
        }
        // Only amplifier types get here, so what is not the input is the output. The reference
        // lets the code below set the right flag.
        bool& seen = type == names.input ? inputSeen : outputSeen;
        if (seen) {
            changes[t] = {true, true, true};
            continue;
        }
        seen = true;
        changes[t] = {false, false, true};
    }
    return changes;
}

// A failed CSV does not hide the report's outcome: with csvError set and a valid report there are
// two boxes. Without a report `result` is ignored.
std::vector<ReportBox> GenerateBoxes(int reportKind, bool valid, int result,
                                     const std::optional<std::string>& csvError,
                                     const std::string& csvPath) {
    std::vector<ReportBox> boxes;
    if (csvError) {
        boxes.push_back({*csvError + " : " + csvPath, TextId::Error, BoxKind::Error});
    }
    if (!valid) {
        if (!csvError) {
            const TextId output = WritesXml(reportKind) ? TextId::OutputXml : TextId::OutputPdf;
            boxes.push_back({LanguageText(TextId::CsvWrittenReportNot) + "\n" +
                                 LanguageText(TextId::ReportOutputNotChecked) +
                                 LanguageText(output),
                             TextId::Information, BoxKind::Information});
        }
        return boxes;
    }
    const KindTexts texts = TextsOf(reportKind);
    // Tested before the general failure, because kPdfNoPage is not 0 either and would get the
    // wrong text.
    if (result == kPdfNoPage) {
        boxes.push_back({LanguageText(TextId::ReportHasNoPage), TextId::Error, BoxKind::Error});
    } else if (result != 0) {
        boxes.push_back({LanguageText(texts.failure), TextId::Error, BoxKind::Error});
    } else {
        boxes.push_back({LanguageText(texts.success), TextId::DoneCaption, BoxKind::Information});
    }
    return boxes;
}

int RunRegulatoryWriter(CTdtReports& report, int reportKind, const std::string& base) {
    const int plan = report.PlanKind();
    // With other plans turned away here, "not terrestrial" below can only mean satellite.
    if (plan != kTerrestrialPlan && plan != kSatellitePlan) {
        return -1;
    }
    const bool terrestrial = plan == kTerrestrialPlan;
    const int output = report.m_nOutputPoint;
    const int input = report.m_nInputPoint;
    // The TDT writers take the points before the path and the ICT writers the path before the
    // points, in both cases output before input. Both points are plain ints, so the compiler would
    // not notice a swap. The XML writers get no points.
    switch (reportKind) {
    case kTdtReport:
        return terrestrial ? report.WriteTdtTerrestrialPdf(output, input, base + ".pdf")
                           : report.WriteTdtSatellitePdf(output, input, base + ".pdf");
    case kIctReport:
        return terrestrial ? report.WriteIctTerrestrialPdf(base + ".pdf", output, input)
                           : report.WriteIctSatellitePdf(base + ".pdf", output, input);
    case kFenitelIctReport:
    case kFenitelTdtReport:
        return terrestrial ? report.WriteFenitelTerrestrialXml(base + ".xml")
                           : report.WriteFenitelSatelliteXml(base + ".xml");
    default:
        return -1;
    }
}
