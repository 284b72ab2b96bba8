/*
 * Turns a loaded datalogger file into a paged PDF table. Load comes first, and the certificate
 * rows, if asked for, must be filled before writing, as they are printed in the heading of each
 * page. The two public PDF writers only choose the rows and the page length; WritePdf then splits
 * rows and test points into pages and draws the grid before the texts. The dialog step and the PDF
 * writers share m_nResult, so each overwrites the other's outcome.
 */
#include "reports/BrantixReports.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "reports/ReportClock.h"
#include "reports/ReportTexts.h"

namespace {

constexpr size_t kAllRowsPerPage = 40;
constexpr size_t kShownRowsPerPage = 5;
// Bound to kVerticals, which has four value columns, from 261 to 500; a fifth point would make
// CellWidth read past the array.
constexpr size_t kTestPointsPerPage = 4;
constexpr float kGridLineWidth = 0.5f;
constexpr float kVerticals[] = {40, 80, 120, 160, 221, 261, 320, 380, 440, 500};
constexpr float kHeadGap = 1.5f; // between a column head and the grid line after it
constexpr float kFirstValueX = 263;
constexpr float kValueColumnWidth = 60;
// Small enough that any channel name (8 characters) fits whole; longer texts are cut.
constexpr float kSmallestCellText = 4.5f;

// The width a text starting at x has before the grid line on its right (column `column` of
// kVerticals ends at kVerticals[column + 1]).
float CellWidth(float x, size_t column) {
    // In column 0 a text at 43 gets 80 - 1.5 - 43 = 35.5 points. The column must have a line on
    // its right, so 8 is the highest.
    return kVerticals[column + 1] - kHeadGap - x;
}

// Rounds up: 41 rows at 40 a page give 80 / 40 = 2 pages, and no items give 0.
size_t PagesFor(size_t items, size_t perPage) {
    return (items + perPage - 1) / perPage;
}

} // namespace

DataloggerRead CBrantixReports::Load(const std::string& folder, const std::string& fileName) {
    DataloggerRead read = ParseDataloggerFile(folder, fileName);
    // Follows the latest attempt: after a failed load WriteXmlReport refuses to write, even if an
    // earlier file had loaded.
    m_loaded = static_cast<bool>(read);
    return read;
}

void CBrantixReports::AskCertificateInfo(ICertificateDialog& dialog) {
    const std::optional<std::vector<std::string>> rows = dialog.AskRows(3);
    m_nResult = rows ? kDialogOk : kDialogCancel;
    for (size_t i = 0; i < m_strCertificate.size(); ++i) {
        // Rows the dialog did not return become empty, so no text of an earlier certificate stays
        // behind.
        m_strCertificate[i] = rows && i < rows->size() ? (*rows)[i] : std::string();
    }
}

// One table row for each measurement kind of each channel, kept as a (channel, slot) pair and
// grouped by channel.
int CBrantixReports::WriteAllMeasurementPdf(const std::string& blockName, const std::string& path) {
    Layout layout{false, kAllRowsPerPage, {}, {}};
    for (size_t c = 0; c < Store().ChannelCount(); ++c) {
        for (int i = 0; i < Store().KindCount(c); ++i) {
            layout.rows.emplace_back(c, i);
        }
    }
    return WritePdf(layout, blockName, path);
}

// One row per channel, for the kind m_nShownKind selects, so that list needs an entry for each
// channel in the store.
int CBrantixReports::WriteShownMeasurementPdf(const std::string& blockName,
                                              const std::string& path) {
    Layout layout{true, kShownRowsPerPage, {}, {}};
    for (size_t c = 0; c < Store().ChannelCount(); ++c) {
        layout.rows.emplace_back(c, static_cast<size_t>(m_nShownKind[c]));
    }
    return WritePdf(layout, blockName, path);
}

int CBrantixReports::WritePdf(Layout layout, const std::string& blockName,
                              const std::string& path) {
    // Leaves before a document is created, so a file already at the path is not touched.
    if (layout.rows.empty() || Store().TestPointCount() == 0) {
        return m_nResult = kPdfNoPage;
    }
    PdfDocument pdf("Encoding list");
    if (!pdf.IsOpen()) {
        return m_nResult = -1;
    }
    pdf.RecordDrawings(m_recordDrawings);
    // Filled by position: the order must match the members of PageTexts. All are strings, so a
    // swapped pair would still compile and print under the wrong label.
    layout.texts = {LanguageText(TextId::MeasurementReport),
                    LanguageText(TextId::MeasurementReportContinued),
                    LanguageText(TextId::CertificateIdentification),
                    LanguageText(TextId::CertificateAddress),
                    LanguageText(TextId::CertificateObservations),
                    LanguageText(TextId::DataloggerFileLabel),
                    LanguageText(TextId::DataloggerPlan),
                    LanguageText(TextId::DataloggerChannels),
                    LanguageText(TextId::ReportFrequency),
                    LanguageText(TextId::DataloggerType),
                    LanguageText(TextId::ReportMeasurement),
                    LanguageText(TextId::ReportUnit)};
    const bool withId = !layout.shown && Store().id.byIdLength != 0;
    const size_t testPoints = Store().TestPointCount();
    bool firstPage = true;
    // All rows are printed for the first four test points, then again for the next four. With 6
    // points and 50 rows at 40 a page this makes 2 x 2 = 4 pages, the last with 10 rows and 2
    // points.
    for (size_t p = 0; p < PagesFor(testPoints, kTestPointsPerPage); ++p) {
        const size_t firstTestPoint = p * kTestPointsPerPage;
        const size_t pointCount = std::min(kTestPointsPerPage, testPoints - firstTestPoint);
        for (size_t q = 0; q < PagesFor(layout.rows.size(), layout.rowsPerPage); ++q) {
            const size_t firstRow = q * layout.rowsPerPage;
            const size_t rowCount = std::min(layout.rowsPerPage, layout.rows.size() - firstRow);
            pdf.AddPage(static_cast<float>(m_nPageWidth), static_cast<float>(m_nPageHeight));
            DrawGrid(pdf, static_cast<int>(rowCount), withId);
            DrawPage(pdf, layout, firstRow, rowCount, firstTestPoint, pointCount, blockName,
                     firstPage);
            firstPage = false;
        }
    }
    m_nResult = pdf.Save(path);
    m_lastDrawings = pdf.Drawings();
    return m_nResult;
}

// PDF heights count from the bottom of the page, so lines go down by subtraction. With 40 rows on
// the default page the verticals end at 842 - 15 * 46 - 80 = 72, or at 42 with the identification
// block. The fixed offsets meet the horizontal lines only at a row height of 15.
void CBrantixReports::DrawGrid(PdfDocument& pdf, int rows, bool withIdentification) const {
    const float top = static_cast<float>(m_nPageHeight - 80);
    const int lastLine = rows + (withIdentification ? 8 : 6);
    for (int k = 0; k <= lastLine; ++k) {
        const float y = top - static_cast<float>(m_nRowHeight * k);
        pdf.Line(40, y, 500, y, kGridLineWidth);
    }
    const float bottom = static_cast<float>(m_nPageHeight - m_nRowHeight * (rows + 6) -
                                            (withIdentification ? 110 : 80));
    const float innerTop = static_cast<float>(m_nPageHeight - (withIdentification ? 185 : 155));
    for (float x : kVerticals) {
        // Inner verticals start below the heading rows, whose texts run across the columns; only
        // the two borders reach the top.
        const bool outer = x == kVerticals[0] || x == kVerticals[std::size(kVerticals) - 1];
        pdf.Line(x, outer ? top : innerTop, x, bottom, kGridLineWidth);
    }
}

// Baselines lie 15 points apart to sit in the default grid rows, with the title above the top
// line. Serial number and date fill the two extra rows DrawGrid adds, so both must use the same
// identification condition.
void CBrantixReports::DrawHeading(PdfDocument& pdf, const Layout& layout,
                                  const std::string& blockName, bool firstPage) const {
    const float h = static_cast<float>(m_nPageHeight);
    pdf.SetFont("Times-Bold", 12);
    pdf.Text(43, h - 75,
             firstPage ? "## " + layout.texts.title + "\t" + ReportDateText(ReportNow())
                       : layout.texts.continued);
    pdf.SetFont("Helvetica", 8);
    pdf.Text(43, h - 90, layout.texts.identification + " " + m_strCertificate[0]);
    pdf.Text(43, h - 105, layout.texts.address + " " + m_strCertificate[1]);
    pdf.Text(43, h - 120, layout.texts.observations + " " + m_strCertificate[2]);
    const std::string joint = layout.shown ? " " : ": ";
    pdf.Text(43, h - 135, layout.texts.fileLabel + joint + blockName);
    pdf.Text(43, h - 150, layout.texts.plan + joint + Store().fileName);
    const DataloggerIdentification& id = Store().id;
    if (!layout.shown && id.byIdLength != 0) {
        pdf.Text(43, h - 165, "Serial number: " + id.strSerial);
        pdf.Text(43, h - 180, "Date: " + RecordingDateText(id));
    }
}

void CBrantixReports::DrawPage(PdfDocument& pdf, const Layout& layout, size_t firstRow,
                               size_t rowCount, size_t firstTestPoint, size_t testPointCount,
                               const std::string& blockName, bool firstPage) const {
    DrawHeading(pdf, layout, blockName, firstPage);
    const DataloggerStore& store = Store();
    const bool withId = !layout.shown && store.id.byIdLength != 0;
    const float h = static_cast<float>(m_nPageHeight);
    const float headY = h - (withId ? 195 : 165);
    // Each head ends before the grid line on its right, whatever the language.
    const struct {
        float x;
        std::string text;
    } heads[] = {{43, layout.texts.channels},
                 {86, layout.texts.frequency},
                 {123, layout.texts.type + ":"},
                 {163, layout.texts.measurement},
                 {223, layout.texts.unit}};
    // The index doubles as the column number for CellWidth, so the heads must stay in column
    // order.
    for (size_t k = 0; k < std::size(heads); ++k) {
        pdf.FittedText(heads[k].x, headY, CellWidth(heads[k].x, k), heads[k].text);
    }
    const auto cell = [&pdf](float x, float y, size_t column, const std::string& text) {
        pdf.FittedText(x, y, CellWidth(x, column), text, kSmallestCellText);
    };
    constexpr size_t kFirstValueColumn = 5;
    for (size_t j = 0; j < testPointCount; ++j) {
        // The fourth value starts at 263 + 3 * 60 = 443 in column 8 and has 500 - 1.5 - 443 = 55.5
        // points.
        cell(kFirstValueX + kValueColumnWidth * j, headY, kFirstValueColumn + j,
             store.testPoints[firstTestPoint + j]);
    }
    for (size_t r = 0; r < rowCount; ++r) {
        const auto [c, slot] = layout.rows[firstRow + r];
        const DataloggerChannel& channel = store.channels[c];
        // Row 0 is at 842 - 15 * 12 = 662 on the default page, one row below the heads at 677; the
        // identification block moves both down by 30.
        const float y = h - static_cast<float>(m_nRowHeight * (r + 12)) - (withId ? 30 : 0);
        cell(43, y, 0, channel.strName);
        cell(83, y, 1, TwoDecimals(ChannelFrequencyMhz(channel)));
        cell(123, y, 2, StandardText(channel.strStandard));
        cell(161, y, 3, store.KindName(c, slot));
        cell(223, y, 4, store.Unit(c, slot));
        for (size_t j = 0; j < testPointCount; ++j) {
            cell(kFirstValueX + kValueColumnWidth * j, y, kFirstValueColumn + j,
                 store.ReportValue(c, slot, firstTestPoint + j));
        }
    }
}
