#pragma once
// The report object of the regulatory reports: a parsed datalogger file, the branch and point-type
// choices of the report page, and the writers of the TDT and ICT PDFs and the FENITEL protocols.
#include "reports/GenericReports.h"
#include "reports/ObservationSource.h"
#include "reports/PdfDocument.h"

#include <string>
#include <utility>
#include <vector>

struct BranchPoint {
    int nTestPoint = 0;
    std::string strBranch;
    std::string strType;
};

struct PointAssignment {
    std::string strBranch;
    std::string strType;
};

struct TableObservation {
    std::string strFlag; // "true" when the user pressed DONE
    std::string strText;
};

// "UHF BV" above 606 MHz, "UHF BIV" above 230, "VHF BIII" above 110, "FM" above 68, else "VHF BI".
std::string BandNameFromFrequency(float mhz);

class TdtLayoutTable;
struct ReportLayout;
struct TableLayout;

class CTdtReports : public CGenericReports {
public:
    // Table state of the PDF being written.
    bool m_bFirstPage = false;
    bool m_bLastGroup = false;
    bool m_bAnalogPhase = false;
    int m_nTablePages = 0;
    int m_nGroup = 0;
    int m_nRowsPerPage = 1;
    int m_nBranchesPerGroup = 1;
    int m_nNextChannel = 0;

    // Choices of the report page, stored before every writer run.
    int m_nInputPoint = -1;
    int m_nOutputPoint = -1;
    int m_nMaxBranchNumber = 255;
    int m_nBestCount = 0;
    int m_nWorstCount = 0;
    bool m_bIfTest = false;
    std::vector<BranchPoint> m_BestPoints;
    std::vector<BranchPoint> m_WorstPoints;
    std::vector<PointAssignment> m_PointAssignment;
    std::vector<std::string> m_strBroadcastName;
    std::vector<TableObservation> m_Observation = std::vector<TableObservation>(3);

    // Where the observations are asked; without one every table gets none.
    void SetObservationSource(IObservationSource* source) { m_observations = source; }

    // 0 when written; kPdfNoPage, before any prompt, when the file has no channel for the
    // report's tables; -1 when no document could be made; else the error of saving.
    int WriteTdtTerrestrialPdf(int outputPoint, int inputPoint, const std::string& path);
    int WriteTdtSatellitePdf(int outputPoint, int inputPoint, const std::string& path);
    int WriteIctTerrestrialPdf(const std::string& path, int outputPoint, int inputPoint);
    int WriteIctSatellitePdf(const std::string& path, int outputPoint, int inputPoint);
    // 0, or the XML writer's 15 (cannot open) or 16 (cannot write).
    int WriteFenitelTerrestrialXml(const std::string& path) const;
    int WriteFenitelSatelliteXml(const std::string& path) const;

    // Channel index of the first digital (analogue) channel of page n (from 1); past the last page
    // the channel count, and the analogue phase ends.
    int GetPageStartIndex(int n);
    int GetAnalogPageStartIndex(int n);
    // Index in m_WorstPoints of the partner of m_BestPoints[k]; -1 when there is none.
    int FindBranchIndex(int k) const;

    // Layout tests: keep what the next PDFs draw.
    void RecordPdfDrawings(bool on) { m_recordDrawings = on; }
    const std::vector<PdfDrawing>& LastPdfDrawings() const { return m_lastDrawings; }

private:
    struct Pair {
        const BranchPoint* best;
        const BranchPoint* worst;
    };
    struct PageRun;

    IObservationSource* m_observations = nullptr;
    bool m_recordDrawings = false;
    std::vector<PdfDrawing> m_lastDrawings;

    bool IsAnalog(int c) const;
    int CountChannels(bool analog) const;
    // The kind's text with its unit, a level in dBµV (the unit the tables announce).
    std::string ValueAt(int kind, int testPoint, int c) const;
    std::vector<Pair> PairBranches() const;
    void AskObservations(const std::vector<std::string>& prompts);
    int PageStart(int n, bool analog);

    int WriteTerrestrialPdf(const ReportLayout& layout, const std::vector<std::string>& tables,
                            int outputPoint, int inputPoint, const std::string& path);
    bool OpenDocument(PageRun& run);
    void DrawGroups(PageRun& run, int table, int groups, bool resetChannels);
    int Finish(PageRun& run, const std::string& path);

    // One page: grid, header, headings, rows and, on the table's last page, its observation.
    void DrawPage(PageRun& run, int table, int page);
    int GridRows(const TableLayout& table, int page) const;
    std::vector<int> PageChannels(const TableLayout& table, int page);
    std::vector<int> LevelPageChannels(int page);
    std::vector<int> ChannelsBetween(int from, int to, bool analog) const;
    std::vector<Pair> GroupPairs(const PageRun& run) const;
    std::vector<const BranchPoint*> BerColumns(const PageRun& run) const;
    int BerColumnCount(const PageRun& run) const;
    void DrawHeader(PageRun& run, const TableLayout& table, const TdtLayoutTable& texts,
                    bool firstPage);
    void DrawAmplifierRows(PageRun& run, const std::vector<int>& rows);
    void DrawBranchRows(PageRun& run, const std::vector<int>& rows);
    void DrawBerRows(PageRun& run, const TdtLayoutTable& texts, const std::vector<int>& rows);
    void DrawSatelliteRows(PageRun& run, const std::vector<int>& rows, bool ifTest);
    void DrawObservation(PageRun& run, int index, float y0);
};
