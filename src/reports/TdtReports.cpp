/*
 * Runs the four regulatory PDF reports, terrestrial and satellite for TDT and ICT, from the stored
 * measurements to the saved file. Each writer pairs best and worst points by branch, asks for the
 * observations, then draws table after table and saves. Paging works through member fields: rows
 * per page, pages per table, branches per group and the first-page flag must be set before a table
 * is drawn, since the page code reads them. The lookup helpers for channels, values and page
 * starts are shared with that page code.
 */
#include "reports/TdtReports.h"

#include "reports/TdtPageRun.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// Division rounded up: 21 items at 10 per page give 3 pages, and 0 items give 0, so the drawing
// loops do nothing.
int PagesFor(int items, int perPage) {
    return (items + perPage - 1) / perPage;
}

std::string Prompt(const std::string& table, const std::string& subject) {
    return "Ahora puede a\u00F1adir anotaciones a la tabla " + table + " (" + subject + "):";
}

const std::string kAmplifiers = "Entrada y salida de amplificadores";
const std::string kBranches = "mejor y peor punto en cada ramal";
const std::string kBer = "medidas de BER";
const std::string kLevels = "medidas de nivel de se\u00F1al";
const std::string kIfTest = "test de FI en sat\u00E9lite";

} // namespace

// Limits are tested from the top down, so the first match decides. A value equal to a limit
// belongs to the band below: 606 is still UHF BIV.
std::string BandNameFromFrequency(float mhz) {
    if (mhz > 606) {
        return "UHF BV";
    }
    if (mhz > 230) {
        return "UHF BIV";
    }
    if (mhz > 110) {
        return "VHF BIII";
    }
    return mhz > 68 ? "FM" : "VHF BI";
}

bool CTdtReports::IsAnalog(int c) const {
    return IsAnalogStandard(Store().channels[static_cast<size_t>(c)].strStandard);
}

int CTdtReports::CountChannels(bool analog) const {
    int count = 0;
    for (int c = 0; c < static_cast<int>(Store().ChannelCount()); ++c) {
        count += IsAnalog(c) == analog ? 1 : 0;
    }
    return count;
}

// An unset or unknown test point gives an empty text instead of an index out of range. The channel
// index is not checked, so it must come from the store's own range.
std::string CTdtReports::ValueAt(int kind, int testPoint, int c) const {
    if (testPoint < 0 || testPoint >= static_cast<int>(Store().TestPointCount())) {
        return {};
    }
    return Store().DbuvKindText(kind, static_cast<size_t>(testPoint), static_cast<size_t>(c));
}

// Store index of the first channel on page n, counting only channels of the wanted kind. With 10
// rows per page, page 2 starts at the 11th such channel, wherever it stands among the others.
int CTdtReports::PageStart(int n, bool analog) {
    const int channels = static_cast<int>(Store().ChannelCount());
    int counted = 0;
    int starts = 0;
    for (int c = 0; c < channels; ++c) {
        if (IsAnalog(c) != analog) {
            continue;
        }
        // The left side must come first: starts goes up only where a page begins.
        if (counted % m_nRowsPerPage == 0 && ++starts == n) {
            return c;
        }
        ++counted;
    }
    // No page n exists, which for the level tables means that the analogue channels are used up.
    // The returned count serves as an end bound for ChannelsBetween.
    m_bAnalogPhase = false;
    return channels;
}

int CTdtReports::GetPageStartIndex(int n) {
    return PageStart(n, false);
}

int CTdtReports::GetAnalogPageStartIndex(int n) {
    return PageStart(n, true);
}

// Position in the worst list of the branch of best point k, or -1. If several worst points name
// the same branch, the first is taken.
int CTdtReports::FindBranchIndex(int k) const {
    if (k < 0 || k >= static_cast<int>(m_BestPoints.size())) {
        return -1;
    }
    for (size_t j = 0; j < m_WorstPoints.size(); ++j) {
        if (SameTextIgnoringCase(m_WorstPoints[j].strBranch, m_BestPoints[k].strBranch)) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

// Pairs follow the order of the best points, and a branch with no worst point is left out. They
// hold pointers into both member vectors, which must stay unchanged until the run ends.
std::vector<CTdtReports::Pair> CTdtReports::PairBranches() const {
    std::vector<Pair> pairs;
    const int best = std::min(m_nBestCount, static_cast<int>(m_BestPoints.size()));
    for (int k = 0; k < best; ++k) {
        const int j = FindBranchIndex(k);
        if (j >= 0) {
            pairs.push_back({&m_BestPoints[k], &m_WorstPoints[j]});
        }
    }
    return pairs;
}

void CTdtReports::AskObservations(const std::vector<std::string>& prompts) {
    // Three slots are reset on every run, so no note from an earlier report remains; a caller may
    // pass at most three prompts.
    m_Observation.assign(3, TableObservation{"false", {}});
    for (size_t i = 0; i < prompts.size(); ++i) {
        const std::optional<std::string> text =
            m_observations ? m_observations->AskObservation(prompts[i]) : std::nullopt;
        // An answer with empty text still counts as given, and the title is printed. No answer, or
        // no one to ask, leaves the flag at "false".
        if (text) {
            m_Observation[i] = {"true", *text};
        }
    }
}

// Draws the full set of pages once per branch group: 6 pairs in groups of 4 over 3 pages make 6
// pages. m_nTablePages must already hold this table's count.
void CTdtReports::DrawGroups(PageRun& run, int table, int groups, bool resetChannels) {
    for (int g = 1; g <= groups; ++g) {
        m_nGroup = g;
        // Level tables keep a running channel position, so each group has to start again from the
        // first analogue page.
        if (resetChannels) {
            m_nNextChannel = 0;
            m_bAnalogPhase = true;
        }
        m_bLastGroup = g == groups;
        for (int p = 1; p <= m_nTablePages; ++p) {
            DrawPage(run, table, p);
            m_bFirstPage = false;
        }
    }
}

bool CTdtReports::OpenDocument(PageRun& run) {
    run.pdf = std::make_unique<PdfDocument>("Encoding list");
    run.pdf->RecordDrawings(m_recordDrawings);
    return run.pdf->IsOpen();
}

int CTdtReports::Finish(PageRun& run, const std::string& path) {
    const int result = run.pdf->Save(path);
    // Kept in a member because the document goes away with the run.
    m_lastDrawings = run.pdf->Drawings();
    return result;
}

int CTdtReports::WriteTerrestrialPdf(const ReportLayout& layout,
                                     const std::vector<std::string>& tables, int outputPoint,
                                     int inputPoint, const std::string& path) {
    // Set before anything else, as PageStart and GridRows divide by it.
    m_nRowsPerPage = 10;
    if (Store().ChannelCount() == 0) {
        return kPdfNoPage;
    }
    PageRun run{layout, nullptr, PairBranches(), outputPoint, inputPoint};
    if (!OpenDocument(run)) {
        return -1;
    }
    AskObservations(
        {Prompt(tables[0], kAmplifiers), Prompt(tables[1], kBranches), Prompt(tables[2], kBer)});
    const int channels = static_cast<int>(Store().ChannelCount());
    m_nNextChannel = 0;
    m_bAnalogPhase = true;
    m_nTablePages = PagesFor(channels, 10);
    // The amplifier table is drawn without DrawGroups, so the group flag is set by hand.
    m_bLastGroup = true;
    for (int p = 1; p <= m_nTablePages; ++p) {
        DrawPage(run, 1, p);
    }
    const int pairs = static_cast<int>(run.pairs.size());
    m_nBranchesPerGroup = 4;
    m_bFirstPage = true;
    m_nTablePages = PagesFor(channels, 10);
    DrawGroups(run, 2, PagesFor(pairs, 4), true);
    m_nBranchesPerGroup = 12;
    m_bFirstPage = true;
    const int digital = CountChannels(false);
    if (digital > 0) {
        m_nTablePages = PagesFor(digital, 10);
        DrawGroups(run, 3, PagesFor(BerColumnCount(run), 12), false);
    }
    return Finish(run, path);
}

int CTdtReports::WriteTdtTerrestrialPdf(int outputPoint, int inputPoint, const std::string& path) {
    return WriteTerrestrialPdf(TdtTerrestrialLayout(), {"3.4A", "3.4B-a", "3.5"}, outputPoint,
                               inputPoint, path);
}

int CTdtReports::WriteIctTerrestrialPdf(const std::string& path, int outputPoint, int inputPoint) {
    return WriteTerrestrialPdf(IctTerrestrialLayout(), {"3.3A", "3.3B-a", "3.4"}, outputPoint,
                               inputPoint, path);
}

int CTdtReports::WriteTdtSatellitePdf(int outputPoint, int inputPoint, const std::string& path) {
    m_nRowsPerPage = 10;
    const int digital = CountChannels(false);
    if (digital == 0) {
        return kPdfNoPage;
    }
    AskObservations({Prompt("4.2", kLevels), Prompt("4.3", kBer)});
    PageRun run{TdtSatelliteLayout(), nullptr, PairBranches(), outputPoint, inputPoint};
    if (!OpenDocument(run)) {
        return -1;
    }
    const int pairs = static_cast<int>(run.pairs.size());
    m_nBranchesPerGroup = 4;
    m_bFirstPage = true;
    m_nTablePages = PagesFor(digital, 10);
    DrawGroups(run, 1, PagesFor(pairs, 4), false);
    m_nBranchesPerGroup = 12;
    m_bFirstPage = true;
    m_nTablePages = PagesFor(digital, 10);
    DrawGroups(run, 2, PagesFor(BerColumnCount(run), 12), false);
    return Finish(run, path);
}

int CTdtReports::WriteIctSatellitePdf(const std::string& path, int outputPoint, int inputPoint) {
    m_nRowsPerPage = 10;
    const int digital = CountChannels(false);
    // In test mode the first table lists analogue channels, so the page count must follow those.
    const int levelRows = m_bIfTest ? CountChannels(true) : digital;
    if (levelRows == 0 && digital == 0) {
        return kPdfNoPage;
    }
    AskObservations(
        {m_bIfTest ? Prompt("3.3B-b", kIfTest) : Prompt("4.3", kLevels), Prompt("4.4", kBer)});
    PageRun run{IctSatelliteLayout(), nullptr, PairBranches(), outputPoint, inputPoint};
    const int pairs = static_cast<int>(run.pairs.size());
    m_nBranchesPerGroup = 4;
    m_bFirstPage = true;
    if (levelRows > 0) {
        if (!OpenDocument(run)) {
            return -1;
        }
        m_nTablePages = PagesFor(levelRows, 10);
        DrawGroups(run, m_bIfTest ? 3 : 1, PagesFor(pairs, 4), false);
    }
    m_nBranchesPerGroup = 12;
    m_bFirstPage = true;
    if (digital > 0) {
        // The level table may have been skipped for lack of rows; the document is then opened
        // here. The early return above ensures that one of the two tables opens it before Finish.
        if (!run.pdf && !OpenDocument(run)) {
            return -1;
        }
        m_nTablePages = PagesFor(digital, 10);
        DrawGroups(run, 2, PagesFor(BerColumnCount(run), 12), false);
    }
    return Finish(run, path);
}
