// The pages of the TDT and ICT PDFs: which channels a page lists and where each text goes.
#include "core/TextCodec.h"
#include "reports/MeasurementKind.h"
#include "reports/ReportTexts.h"
#include "reports/TdtPageRun.h"

#include <algorithm>

namespace {

constexpr float kPageWidth = 800;
constexpr float kPageHeight = 530;
constexpr size_t kObservationSlice = 135;

// Missing texts (an element the layout file lacks, a kind the channel lacks) print nothing.
void Put(PdfDocument& pdf, float x, float y, const std::string& text) {
    if (!text.empty()) {
        pdf.Text(x, y, text);
    }
}

std::string MhzText(float mhz) {
    return TwoDecimals(mhz);
}

// Edge frequencies fall in the lower band, since BandNameFromFrequency compares with a strict
// greater-than. The brackets are a choice of the report layout, not of the band.
std::string BandText(float mhz, bool parentheses) {
    const std::string band = BandNameFromFrequency(mhz);
    return parentheses ? "(" + band + ")" : band;
}

// Roman12 and Roman11 share one face and differ only in the size that FontSize gives.
const char* FontName(HeaderFont font) {
    return font == HeaderFont::Bold12 ? "Times-Bold" : "Times-Roman";
}

float FontSize(HeaderFont font) {
    return font == HeaderFont::Roman11 ? 11.0f : 12.0f;
}

// Slices of at most 135 characters (not bytes, so no character is cut in two).
std::vector<std::string> Slices(const std::string& text) {
    const std::u16string units = Utf8ToUtf16(text);
    std::vector<std::string> slices;
    // The length is counted in UTF-16 units. A text of 300 units gives slices of 135, 135 and 30,
    // as substr shortens the last one by itself; an empty text gives no slices.
    for (size_t at = 0; at < units.size(); at += kObservationSlice) {
        slices.push_back(Utf16ToUtf8(units.substr(at, kObservationSlice)));
    }
    return slices;
}

} // namespace

// Number of rows the grid needs on a page. With 23 channels and 10 rows per page, pages 1 and 2
// get 10 rows and page 3 gets 3; with 20 channels the remainder is 0 and page 2 stays full. The
// layout's rowCount has to describe the same channels that PageChannels picks, or grid and text
// would disagree.
int CTdtReports::GridRows(const TableLayout& table, int page) const {
    int count = static_cast<int>(Store().ChannelCount());
    if (table.rowCount != RowCount::AllChannels) {
        count = CountChannels(table.rowCount == RowCount::Analog);
    }
    const int remainder = count % m_nRowsPerPage;
    return page == m_nTablePages && remainder != 0 ? remainder : m_nRowsPerPage;
}

// The range is half open: from is included and to is not, so the start of the next page can be
// passed as to. Equal bounds give an empty list.
std::vector<int> CTdtReports::ChannelsBetween(int from, int to, bool analog) const {
    std::vector<int> rows;
    for (int c = from; c < to; ++c) {
        if (IsAnalog(c) == analog) {
            rows.push_back(c);
        }
    }
    return rows;
}

// Analogue channels first, a page at a time; the page that ends them goes on with digital ones.
std::vector<int> CTdtReports::LevelPageChannels(int page) {
    const int channels = static_cast<int>(Store().ChannelCount());
    std::vector<int> rows;
    if (m_bAnalogPhase) {
        // PageStart numbers analogue pages from 1 and returns the channel count when there is no
        // such page, so the last analogue page runs to the end of the store.
        const int from = GetAnalogPageStartIndex(page);
        const int to = GetAnalogPageStartIndex(page + 1);
        rows = ChannelsBetween(from, to, true);
        if (to >= channels) {
            m_bAnalogPhase = false;
        }
        // The flag may also have been cleared inside the page lookups above. While it is still
        // set, more analogue pages follow and this one takes no digital channels.
        if (m_bAnalogPhase) {
            return rows;
        }
    }
    // Digital channels fill the rows left over. With 13 analogue and 9 digital channels, page 1
    // has 10 analogue, page 2 has 3 analogue and 7 digital, and page 3 has the last 2.
    int c = std::max(m_nNextChannel, 0);
    for (; c < channels && static_cast<int>(rows.size()) < m_nRowsPerPage; ++c) {
        if (!IsAnalog(c)) {
            rows.push_back(c);
        }
    }
    // The scan resumes here on the next page, so pages must be drawn in order and asked for once
    // each. DrawGroups sets this back to 0 when the same channels are listed again for another
    // branch group.
    m_nNextChannel = c;
    return rows;
}

// The level tables depend on the running state kept by LevelPageChannels. The other tables work
// out their channels from the page number alone and can be repeated for each group without a
// reset.
std::vector<int> CTdtReports::PageChannels(const TableLayout& table, int page) {
    switch (table.rows) {
    case TableRows::ChannelLevels:
    case TableRows::BranchLevels:
        return LevelPageChannels(page);
    case TableRows::IfTest: {
        const int from = GetAnalogPageStartIndex(page);
        return ChannelsBetween(from, GetAnalogPageStartIndex(page + 1), true);
    }
    default: {
        const int from = GetPageStartIndex(page);
        return ChannelsBetween(from, GetPageStartIndex(page + 1), false);
    }
    }
}

// Pairs shown in the current group, which counts from 1. With 6 pairs and 4 per group, group 2
// takes indexes 4 and 5.
std::vector<CTdtReports::Pair> CTdtReports::GroupPairs(const PageRun& run) const {
    const size_t first = static_cast<size_t>((m_nGroup - 1) * m_nBranchesPerGroup);
    const size_t last =
        std::min(first + static_cast<size_t>(m_nBranchesPerGroup), run.pairs.size());
    // A group past the end gives no columns; without this test the iterators below could run
    // beyond the pairs.
    if (first >= last) {
        return {};
    }
    return {run.pairs.begin() + static_cast<std::ptrdiff_t>(first),
            run.pairs.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Total over all groups, from which the callers work out how many groups to draw. In worst order
// the smallest of the three numbers wins, so BerColumns never indexes past m_WorstPoints.
int CTdtReports::BerColumnCount(const PageRun& run) const {
    if (!run.layout.berInWorstOrder) {
        return static_cast<int>(run.pairs.size());
    }
    return std::min({m_nBestCount, m_nWorstCount, static_cast<int>(m_WorstPoints.size())});
}

// The pointers lead into m_WorstPoints, directly or through the pairs, so that vector must not
// change while they are in use.
std::vector<const BranchPoint*> CTdtReports::BerColumns(const PageRun& run) const {
    std::vector<const BranchPoint*> columns;
    if (!run.layout.berInWorstOrder) {
        for (const Pair& pair : GroupPairs(run)) {
            columns.push_back(pair.worst);
        }
        return columns;
    }
    const int first = (m_nGroup - 1) * m_nBranchesPerGroup;
    const int last = std::min(first + m_nBranchesPerGroup, BerColumnCount(run));
    for (int k = first; k < last; ++k) {
        columns.push_back(&m_WorstPoints[static_cast<size_t>(k)]);
    }
    return columns;
}

// Needs an open document, and m_nRowsPerPage, m_nTablePages and the group fields set by the
// caller. Table numbers count from 1.
void CTdtReports::DrawPage(PageRun& run, int table, int page) {
    const TableLayout& layout = run.layout.tables[static_cast<size_t>(table - 1)];
    const TdtLayoutTable texts(run.layout, layout);
    PdfDocument& pdf = *run.pdf;
    pdf.AddPage(kPageWidth, kPageHeight);
    DrawTableGrid(pdf, layout.grid, GridRows(layout, page));
    // m_bFirstPage spans all groups of a table, while the amplifier table is drawn outside
    // DrawGroups and goes by its page number instead.
    DrawHeader(run, layout, texts, layout.firstPageByNumber ? page == 1 : m_bFirstPage);
    // DrawHeader leaves its own font selected, so the font for headings and cells has to be set
    // after it.
    pdf.SetFont("Helvetica", 7.5f);
    for (const HeadingText& heading : layout.headings) {
        Put(pdf, heading.x, heading.y, texts.Heading(heading.column, heading.line));
    }
    // Called once per page, because for the level tables it moves the channel position forward.
    const std::vector<int> rows = PageChannels(layout, page);
    switch (layout.rows) {
    case TableRows::ChannelLevels:
        DrawAmplifierRows(run, rows);
        break;
    case TableRows::BranchLevels:
        DrawBranchRows(run, rows);
        break;
    case TableRows::Ber:
        DrawBerRows(run, texts, rows);
        break;
    case TableRows::SatelliteLevels:
    case TableRows::IfTest:
        DrawSatelliteRows(run, rows, layout.rows == TableRows::IfTest);
        break;
    }
    const bool lastPage = page == m_nTablePages;
    // A table split by branches repeats its pages for each group, so its observation waits for the
    // last page of the last group. The amplifier table has no groups.
    if (lastPage && (layout.rows == TableRows::ChannelLevels || m_bLastGroup)) {
        // The note moves up or down with the table: rows are 25 units high, so 3 rows put it 75
        // below the base.
        DrawObservation(run, layout.observation,
                        layout.observationBase - 25.0f * static_cast<float>(rows.size()));
    }
}

// Later pages get just the continuation mark. The first page sets the font line by line, as each
// header text carries its own.
void CTdtReports::DrawHeader(PageRun& run, const TableLayout& table, const TdtLayoutTable& texts,
                             bool firstPage) {
    PdfDocument& pdf = *run.pdf;
    pdf.SetFont("Times-Bold", 12);
    if (!firstPage) {
        pdf.SetFont("Times-Roman", 12);
        Put(pdf, 40, table.continuationY, "(Continuaci\u00F3n)");
        return;
    }
    for (const HeaderText& line : table.header) {
        pdf.SetFont(FontName(line.font), FontSize(line.font));
        Put(pdf, line.x, line.y, texts.Text(line.element));
    }
}

void CTdtReports::DrawAmplifierRows(PageRun& run, const std::vector<int>& rows) {
    PdfDocument& pdf = *run.pdf;
    const bool parentheses = run.layout.bandInParentheses;
    for (size_t r = 0; r < rows.size(); ++r) {
        const int c = rows[r];
        const DataloggerChannel& channel = Store().channels[static_cast<size_t>(c)];
        // Channels beyond the end of the name list get an empty string, which Put skips. The
        // conditional makes a temporary string, kept alive by the const reference.
        const std::string& broadcast =
            static_cast<size_t>(c) < m_strBroadcastName.size() ? m_strBroadcastName[c] : "";
        // Stored frequencies are a thousand times the MHz value: 471250 becomes 471.25. The sound
        // offset is added after this division, so it is already in MHz.
        const float vision = channel.fFrequency1 / 1000;
        const float band = vision;
        if (IsAnalog(c)) {
            // Analogue rows hold two lines per cell and start from a higher base than digital
            // ones, but both step by 25, so mixed rows stay aligned with the grid.
            const float y = 357 - 25.0f * static_cast<float>(r);
            Put(pdf, 45, y - 2, "Anal\u00F3gica");
            Put(pdf, 105, y, channel.strName);
            Put(pdf, 105, y - 10, BandText(band, parentheses));
            Put(pdf, 195, y - 3, MhzText(vision));
            Put(pdf, 195, y - 11, MhzText(vision + channel.fSoundOffset));
            Put(pdf, 275, y - 6, broadcast);
            Put(pdf, 360, y, "Pv");
            Put(pdf, 355, y - 10, "Pv-Ps");
            // An input or output point of -1 makes ValueAt return an empty text, and the cell
            // stays blank.
            Put(pdf, 420, y, ValueAt(MK_LEVEL, run.inputPoint, c));
            Put(pdf, 420, y - 10, ValueAt(MK_VA, run.inputPoint, c));
            Put(pdf, 510, y, ValueAt(MK_LEVEL, run.outputPoint, c));
            Put(pdf, 510, y - 10, ValueAt(MK_VA, run.outputPoint, c));
            continue;
        }
        const float y = 351 - 25.0f * static_cast<float>(r);
        Put(pdf, 45, y + 4, "Digital");
        Put(pdf, 105, y + 6, channel.strName);
        Put(pdf, 105, y - 4, BandText(band, parentheses));
        Put(pdf, 195, y, MhzText(channel.fFrequency2 / 1000));
        Put(pdf, 275, y, broadcast);
        Put(pdf, 360, y, "Fc");
        Put(pdf, 420, y, ValueAt(MK_POWER, run.inputPoint, c));
        Put(pdf, 510, y, ValueAt(MK_POWER, run.outputPoint, c));
    }
}

void CTdtReports::DrawBranchRows(PageRun& run, const std::vector<int>& rows) {
    PdfDocument& pdf = *run.pdf;
    const std::vector<Pair> group = GroupPairs(run);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int c = rows[r];
        const DataloggerChannel& channel = Store().channels[static_cast<size_t>(c)];
        const float y = 350 - 25.0f * static_cast<float>(r);
        const float vision = channel.fFrequency1 / 1000;
        const bool analog = IsAnalog(c);
        Put(pdf, 44, y, analog ? "Anal\u00F3gica" : "Digital");
        Put(pdf, 94, y, channel.strName);
        Put(pdf, 94, y - 10, BandText(vision, run.layout.bandInParentheses));
        if (analog) {
            Put(pdf, 165, y, "Pv");
            Put(pdf, 165, y - 10, "Pv-Ps");
            Put(pdf, 245, y + 2, MhzText(vision));
            Put(pdf, 245, y - 8, MhzText(vision + channel.fSoundOffset));
        } else {
            Put(pdf, 165, y - 5, "Fc");
            Put(pdf, 245, y - 4, MhzText(channel.fFrequency2 / 1000));
        }
        for (size_t m = 0; m < group.size(); ++m) {
            // Worst points start at 505 and best points 200 to the left, at 305, both 50 apart.
            // Four pairs fill 305 to 455 and 505 to 655; a fifth best column would land on the
            // first worst one.
            const float x = 505 + 50.0f * static_cast<float>(m);
            const int best = group[m].best->nTestPoint;
            const int worst = group[m].worst->nTestPoint;
            // Branch names are written along with the first row, once per page.
            if (r == 0) {
                Put(pdf, x - 200, 365, group[m].best->strBranch);
                Put(pdf, x, 365, group[m].worst->strBranch);
            }
            if (analog) {
                Put(pdf, x - 200, y, ValueAt(MK_LEVEL, best, c));
                Put(pdf, x, y, ValueAt(MK_LEVEL, worst, c));
                Put(pdf, x - 200, y - 10, ValueAt(MK_VA, best, c));
                Put(pdf, x, y - 10, ValueAt(MK_VA, worst, c));
            } else {
                Put(pdf, x - 200, y - 4, ValueAt(MK_POWER, best, c));
                Put(pdf, x, y - 4, ValueAt(MK_POWER, worst, c));
            }
        }
    }
}

void CTdtReports::DrawBerRows(PageRun& run, const TdtLayoutTable& texts,
                              const std::vector<int>& rows) {
    PdfDocument& pdf = *run.pdf;
    const std::vector<const BranchPoint*> columns = BerColumns(run);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int c = rows[r];
        const float y = 405 - 25.0f * static_cast<float>(r);
        Put(pdf, 60, y, MhzText(Store().channels[static_cast<size_t>(c)].fFrequency2 / 1000));
        for (size_t m = 0; m < columns.size(); ++m) {
            // Twelve columns reach from 125 to 675 on a page 800 wide, which fits the group size
            // of 12 set by the writers.
            const float x = 125 + 50.0f * static_cast<float>(m);
            if (r == 0) {
                for (const HeadingText& heading : kBerBranchHeading) {
                    Put(pdf, x + heading.x, heading.y, texts.Heading(heading.column, heading.line));
                }
                Put(pdf, x + 10, 430, columns[m]->strBranch);
            }
            Put(pdf, x, y, ValueAt(MK_VBER, columns[m]->nTestPoint, c));
        }
    }
}

// Serves two tables: digital channels with input and output power, or, for the test, analogue
// channels with a reference value in place of both.
void CTdtReports::DrawSatelliteRows(PageRun& run, const std::vector<int>& rows, bool ifTest) {
    PdfDocument& pdf = *run.pdf;
    const std::vector<Pair> group = GroupPairs(run);
    // The test table lists analogue channels, which are read by level, as in the other tables;
    // digital ones are read by power.
    const int valueKind = ifTest ? MK_LEVEL : MK_POWER;
    for (size_t r = 0; r < rows.size(); ++r) {
        const int c = rows[r];
        const float y = 350 - 25.0f * static_cast<float>(r);
        Put(pdf, 50, y, MhzText(Store().channels[static_cast<size_t>(c)].fFrequency2 / 1000));
        if (ifTest) {
            // The reference is read at test point 0 whatever the branch, so it appears once per
            // row.
            Put(pdf, 150, y, ValueAt(MK_REF_ICT, 0, c));
        } else {
            Put(pdf, 120, y, ValueAt(MK_POWER, run.inputPoint, c));
            Put(pdf, 220, y, ValueAt(MK_POWER, run.outputPoint, c));
        }
        for (size_t m = 0; m < group.size(); ++m) {
            // Names and values use different offsets from x: for the first pair the best name is
            // at 325 and its value at 305, the worst name at 525 and its value at 505.
            const float x = 525 + 50.0f * static_cast<float>(m);
            if (r == 0) {
                Put(pdf, x - 200, 365, group[m].best->strBranch);
                Put(pdf, x, 365, group[m].worst->strBranch);
            }
            Put(pdf, x - 220, y, ValueAt(valueKind, group[m].best->nTestPoint, c));
            Put(pdf, x - 20, y, ValueAt(valueKind, group[m].worst->nTestPoint, c));
        }
    }
}

// The index matches the order of the prompts given to AskObservations, which must have run before
// any page is drawn.
void CTdtReports::DrawObservation(PageRun& run, int index, float y0) {
    const TableObservation& observation = m_Observation[static_cast<size_t>(index)];
    if (observation.strFlag != "true") {
        return;
    }
    PdfDocument& pdf = *run.pdf;
    Put(pdf, 40, y0, "Observaciones:");
    const std::vector<std::string> slices = Slices(observation.strText);
    for (size_t i = 0; i < slices.size(); ++i) {
        // Text starts 25 below the title and goes down 13 per slice, so the third slice is at y0 -
        // 51.
        Put(pdf, 40, y0 - 25 - 13.0f * static_cast<float>(i), slices[i]);
    }
}
