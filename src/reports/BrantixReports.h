#pragma once
// The generic report: a parsed datalogger file written as an "All Measurement" or "Shown" PDF
// table and as an XML document, with the three certificate rows.
#include "reports/CertificateDialog.h"
#include "reports/GenericReports.h"
#include "reports/PdfDocument.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class CBrantixReports : public CGenericReports {
public:
    int m_nPageWidth = 595;
    int m_nPageHeight = 842;
    int m_nColumnUnit = 40;
    int m_nRowHeight = 15;
    // The certificate step's dialog result, then the result of the last PDF written.
    int m_nResult = -1;
    // Identification, address and observations.
    std::array<std::string, 3> m_strCertificate;

    // Asks the three rows; a cancelled dialog empties them.
    void AskCertificateInfo(ICertificateDialog& dialog);

    // 0 when written; -1 when no document could be made; kPdfNoPage, and nothing written, for a
    // file without test points or rows; else the libharu or file error (the old file is kept).
    int WriteAllMeasurementPdf(const std::string& blockName, const std::string& path);
    int WriteShownMeasurementPdf(const std::string& blockName, const std::string& path);
    // 0 when written; 15 or 16 as the XML writer gives them; 16 when no file is loaded.
    int WriteXmlReport(const std::string& blockName, const std::string& path) const;

    // The grid of one page of `rows` rows; with the identification block it is 30 points taller.
    void DrawGrid(PdfDocument& pdf, int rows, bool withIdentification) const;

    // Layout tests: keep what the next PDFs draw.
    void RecordPdfDrawings(bool on) { m_recordDrawings = on; }
    const std::vector<PdfDrawing>& LastPdfDrawings() const { return m_lastDrawings; }

    bool IsLoaded() const { return m_loaded; }
    DataloggerRead Load(const std::string& folder, const std::string& fileName);

private:
    using Row = std::pair<size_t, size_t>; // channel, slot
    // The language texts of the pages, taken once per document.
    struct PageTexts {
        std::string title, continued, identification, address, observations, fileLabel, plan;
        std::string channels, frequency, type, measurement, unit;
    };
    struct Layout {
        bool shown = false;
        size_t rowsPerPage = 0;
        std::vector<Row> rows;
        PageTexts texts;
    };

    bool m_loaded = false;
    bool m_recordDrawings = false;
    std::vector<PdfDrawing> m_lastDrawings;

    int WritePdf(Layout layout, const std::string& blockName, const std::string& path);
    void DrawPage(PdfDocument& pdf, const Layout& layout, size_t firstRow, size_t rowCount,
                  size_t firstTestPoint, size_t testPointCount, const std::string& blockName,
                  bool firstPage) const;
    void DrawHeading(PdfDocument& pdf, const Layout& layout, const std::string& blockName,
                     bool firstPage) const;
};
