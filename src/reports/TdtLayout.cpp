/*
 * Describes where the tables of the TDT and ICT reports stand on the page, fetches their wording
 * from a configuration file and draws their grids. Each of the four layout functions lists its
 * family's tables through the small builders above it, and the element names given there are what
 * TdtLayoutTable looks up in the XML. Positions are PDF coordinates with y counted from the bottom
 * of the page, so a smaller y is lower down. Headings and grid lines are separate numbers that
 * must agree: moving a column means changing both its headings here and its lines in
 * DrawTableGrid.
 */
#include "reports/TdtLayout.h"

#include "core/Folders.h"
#include "reports/PdfDocument.h"

#include <filesystem>
#include <optional>

namespace {

constexpr float kLineWidth = 0.5f;
constexpr auto B12 = HeaderFont::Bold12;
constexpr auto R12 = HeaderFont::Roman12;
constexpr auto R11 = HeaderFont::Roman11;

const std::vector<HeadingText> kAmplifierHeadings = {
    {1, 1, 45, 400},  {1, 2, 45, 390},  {2, 1, 105, 400}, {3, 1, 180, 400}, {3, 2, 180, 390},
    {4, 1, 275, 400}, {4, 2, 275, 390}, {6, 1, 465, 400}, {6, 2, 465, 390}, {6, 3, 420, 380},
    {6, 4, 420, 370}, {7, 1, 510, 380}, {7, 2, 510, 370}};

const std::vector<HeadingText> kBranchHeadings = {
    {1, 1, 45, 420},  {1, 2, 45, 410},  {2, 1, 96, 420},  {2, 2, 96, 410},  {3, 1, 143, 420},
    {3, 2, 143, 410}, {3, 3, 143, 400}, {3, 4, 143, 390}, {3, 5, 143, 380}, {3, 6, 143, 370},
    {4, 1, 305, 420}, {4, 2, 305, 410}, {4, 3, 305, 400}, {4, 4, 380, 380}, {5, 1, 505, 420},
    {5, 2, 505, 410}, {5, 3, 505, 400}, {5, 4, 580, 380}};

const std::vector<HeadingText> kBerHeadings = {{1, 1, 45, 450}};

const std::vector<HeadingText> kSatelliteHeadings = {
    {1, 1, 45, 420},  {1, 2, 45, 410},  {2, 1, 95, 420},  {2, 2, 95, 410},
    {3, 1, 200, 420}, {3, 2, 200, 410}, {4, 1, 305, 420}, {4, 2, 305, 410},
    {4, 3, 380, 380}, {5, 1, 505, 420}, {5, 2, 505, 410}, {5, 3, 580, 380}};

// Takes the first list by value, so the shared heading constants stay unchanged.
std::vector<HeadingText> Plus(std::vector<HeadingText> headings,
                              const std::vector<HeadingText>& more) {
    headings.insert(headings.end(), more.begin(), more.end());
    return headings;
}

// The table name, then TableLine1 in bold and the further lines in `rest`, all at x 40; with a
// page line first when the table opens its family's pages.
std::vector<HeaderText> Header(HeaderText name, const std::vector<float>& lineYs,
                               HeaderFont rest = R12, std::optional<HeaderText> pageLine = {}) {
    static const char* const kLines[] = {"TableLine1", "TableLine2", "TableLine3", "TableLine4",
                                         "TableLine5"};
    std::vector<HeaderText> header;
    if (pageLine) {
        header.push_back(*pageLine);
    }
    header.push_back(name);
    // At most five heights may be given, as kLines has five names; a sixth would read past its
    // end.
    for (size_t i = 0; i < lineYs.size(); ++i) {
        header.push_back({kLines[i], 40, lineYs[i], i == 0 ? B12 : rest});
    }
    return header;
}

// The values fill TableLayout by position, here and in the builders below, so a field inserted or
// moved in that struct shifts them all. The page line's x is a parameter because the TDT report
// puts it at 100 and the ICT report at 150.
TableLayout AmplifierTable(const char* element, float pageLineX, const std::vector<float>& lineYs) {
    return {element,
            TableRows::ChannelLevels,
            TableGrid::Terrestrial1,
            RowCount::AllChannels,
            true,
            Header({"TableName", 250, 470, B12}, lineYs, R12,
                   HeaderText{"PageLine1", pageLineX, 500, B12}),
            420,
            kAmplifierHeadings,
            0,
            351};
}

// Both terrestrial reports share these headings and differ only in the element and the heights of
// the header lines.
TableLayout BranchTable(const char* element, const std::vector<float>& lineYs) {
    return {element,
            TableRows::BranchLevels,
            TableGrid::Terrestrial2,
            RowCount::AllChannels,
            false,
            Header({"TableName", 250, 500, B12}, lineYs),
            440,
            kBranchHeadings,
            1,
            346};
}

// The headings are a parameter because the ICT satellite table adds a second line at y 440 to the
// single one of the others.
TableLayout BerTable(const char* element, const std::vector<float>& lineYs,
                     const std::vector<HeadingText>& headings, int observation) {
    return {element,
            TableRows::Ber,
            TableGrid::Ber,
            RowCount::Digital,
            false,
            Header({"TableName", 300, 500, B12}, lineYs),
            470,
            headings,
            observation,
            405};
}

// Sets all header lines in bold, where the other tables use a roman font after the first. It
// brings the page line because it opens the satellite families, as AmplifierTable does the
// terrestrial ones.
TableLayout SatelliteTable(const char* element, const std::vector<float>& lineYs,
                           const std::vector<HeadingText>& headings) {
    return {
        element,
        TableRows::SatelliteLevels,
        TableGrid::Satellite1,
        RowCount::Digital,
        false,
        Header({"TableName", 300, 470, B12}, lineYs, B12, HeaderText{"PageLine1", 195, 490, B12}),
        440,
        headings,
        0,
        350};
}

// Five header lines have to fit between y 489 and 438, and those after the first use the smaller
// Roman11.
TableLayout IfTestTable(const char* element) {
    return {element,
            TableRows::IfTest,
            TableGrid::IfTest,
            RowCount::Analog,
            false,
            Header({"TableName", 300, 500, B12}, {489, 474, 462, 450, 438}, R11),
            440,
            {{1, 1, 45, 420},
             {1, 2, 45, 410},
             {2, 1, 95, 420},
             {2, 2, 95, 410},
             {3, 1, 305, 420},
             {3, 2, 305, 410},
             {3, 3, 580, 380},
             {4, 1, 505, 420},
             {4, 2, 505, 410},
             {4, 3, 400, 380}},
            0,
            350};
}

// Both ends are included: 165 to 715 in steps of 50 gives 12 values. The step must be above 0 or
// the loop does not end, and whole numbers of this size add up exactly in float, so the last value
// is not missed.
std::vector<float> Range(float first, float last, float step) {
    std::vector<float> values;
    for (float v = first; v <= last; v += step) {
        values.push_back(v);
    }
    return values;
}

void Verticals(PdfDocument& pdf, const std::vector<float>& xs, float top, float bottom) {
    for (float x : xs) {
        pdf.Line(x, top, x, bottom, kLineWidth);
    }
}

void Horizontal(PdfDocument& pdf, float x1, float x2, float y) {
    pdf.Line(x1, y, x2, y, kLineWidth);
}

// The two-level branch grids: header band, row lines below.
void BranchGrid(PdfDocument& pdf, const std::vector<float>& outer, float n) {
    // Each row is 25 high. With 4 rows the verticals end at 360 - 100 = 260, and the last row
    // line, j = 3, lies at 335 - 75 = 260 as well.
    const float bottom = 360 - 25 * n;
    Verticals(pdf, outer, 430, bottom);
    // These inner lines split the two wide columns, 300 to 500 and 500 to 700, into four parts
    // each. They start at 375 so that they do not cut through the headings above.
    Verticals(pdf, {350, 400, 450, 550, 600, 650}, 375, bottom);
    Horizontal(pdf, 40, 700, 430);
    Horizontal(pdf, 40, 700, 360);
    Horizontal(pdf, 300, 700, 390);
    Horizontal(pdf, 300, 700, 375);
    // The line at y 360 already closes the header, so the rows start one step lower. With no rows
    // only the header is left.
    for (int j = 0; j < n; ++j) {
        Horizontal(pdf, 40, 700, 335 - 25.0f * j);
    }
}

} // namespace

const ReportLayout& TdtTerrestrialLayout() {
    // Built once, at the first call, and shared by all callers, as in the other three layout
    // functions. The table that carries the page line comes first.
    static const ReportLayout layout{"TDT_Config.xml",
                                     "TDTReport",
                                     "TDTTerTables",
                                     true,
                                     false,
                                     {AmplifierTable("TABLETDT34A", 100, {450, 433, 419}),
                                      BranchTable("TABLETDT34BA", {485, 470, 460, 446, 436}),
                                      BerTable("TABLETDT35", {480, 465}, kBerHeadings, 2)}};
    return layout;
}

const ReportLayout& TdtSatelliteLayout() {
    static const ReportLayout layout{"TDT_Config.xml",
                                     "TDTReport",
                                     "TDTSatTables",
                                     true,
                                     false,
                                     {SatelliteTable("TABLETDT42", {450, 435}, kSatelliteHeadings),
                                      BerTable("TABLETDT43", {490, 475, 462}, kBerHeadings, 1)}};
    return layout;
}

const ReportLayout& IctTerrestrialLayout() {
    static const ReportLayout layout{"ICT_Config.xml",
                                     "ICTReport",
                                     "ICTTerTables",
                                     false,
                                     true,
                                     {AmplifierTable("TABLEICT33A", 150, {447, 432, 420}),
                                      BranchTable("TABLEICT33Ba", {482, 467, 453, 441}),
                                      BerTable("TABLEICT34", {480, 465}, kBerHeadings, 2)}};
    return layout;
}

const ReportLayout& IctSatelliteLayout() {
    // The only layout with an IF test table. Its satellite table also gets a third heading line at
    // y 400 in columns 2 and 3.
    static const ReportLayout layout{
        "ICT_Config.xml",
        "ICTReport",
        "ICTSatTables",
        false,
        true,
        {SatelliteTable("TABLEICT43", {450, 438},
                        Plus(kSatelliteHeadings, {{2, 3, 95, 400}, {3, 3, 200, 400}})),
         BerTable("TABLEICT44", {480, 465}, Plus(kBerHeadings, {{1, 2, 45, 440}}), 1),
         IfTestTable("TABLEICT33Bb")}};
    return layout;
}

TdtLayoutTable::TdtLayoutTable(const ReportLayout& report, const TableLayout& table) {
    const std::string path =
        (std::filesystem::path(g_strUserFolder) / "ConfigFiles" / report.configFile).string();
    const XmlTreeNode document = XmlTreeNode::OpenFile(path);
    const bool isReport = document.HasName() && XmlNamesEqual(document.Name(), report.report);
    // The opened node may be the report element itself or a node that has it as a child; both
    // forms of the file are accepted.
    const XmlTreeNode root =
        isReport ? document : XmlTreeNode::ChildByName(document, report.report);
    m_family = XmlTreeNode::ChildByName(root, report.family);
    m_table = XmlTreeNode::ChildByName(m_family, table.element);
}

// PageLine1 belongs to the family's PageHeader and is the same for all its tables; other names are
// looked up in the table's own TableHeader. The string_view makes this a comparison of characters,
// not of pointers.
std::string TdtLayoutTable::Text(const char* element) const {
    if (std::string_view(element) == "PageLine1") {
        return XmlTreeNode::ChildByName(XmlTreeNode::ChildByName(m_family, "PageHeader"),
                                        "PageLine1")
            .Text();
    }
    return XmlTreeNode::ChildByName(XmlTreeNode::ChildByName(m_table, "TableHeader"), element)
        .Text();
}

std::string TdtLayoutTable::Heading(int column, int line) const {
    const XmlTreeNode heading = XmlTreeNode::ChildByName(
        XmlTreeNode::ChildByName(m_table, "ColumnHeader"), "ColHeading" + std::to_string(column));
    return XmlTreeNode::ChildByName(heading, "Line" + std::to_string(line)).Text();
}

void DrawTableGrid(PdfDocument& pdf, TableGrid grid, int rows) {
    const float n = static_cast<float>(rows);
    switch (grid) {
    case TableGrid::Terrestrial1:
        Verticals(pdf, {40, 100, 160, 270, 340, 400, 580}, 410, 365 - 25 * n);
        // Starts at the rule at y 388, so the heading above it spans both halves.
        Verticals(pdf, {490}, 388, 365 - 25 * n);
        Horizontal(pdf, 400, 580, 388);
        Horizontal(pdf, 40, 580, 410);
        // Runs to `rows` inclusive, because the line for j = 0 closes the header. Three rows give
        // lines at 365, 340, 315 and 290, and 290 is also where the verticals end.
        for (int j = 0; j <= rows; ++j) {
            Horizontal(pdf, 40, 580, 365 - 25.0f * j);
        }
        break;
    case TableGrid::Terrestrial2:
        BranchGrid(pdf, {40, 90, 140, 300, 500, 700}, n);
        // Divides the column from 140 to 300 in the rows only; in the header it stays whole.
        Verticals(pdf, {220}, 360, 360 - 25 * n);
        break;
    case TableGrid::Ber: {
        // One column 75 wide, then twelve of 50 between x 115 and 715.
        std::vector<float> xs = {40, 115};
        const std::vector<float> columns = Range(165, 715, 50);
        xs.insert(xs.end(), columns.begin(), columns.end());
        Verticals(pdf, xs, 460, 420 - 25 * n);
        Horizontal(pdf, 40, 715, 460);
        for (int j = 0; j <= rows; ++j) {
            Horizontal(pdf, 40, 715, 420 - 25.0f * j);
        }
        break;
    }
    case TableGrid::Satellite1:
        BranchGrid(pdf, {40, 90, 195, 300, 500, 700}, n);
        break;
    case TableGrid::IfTest:
        BranchGrid(pdf, {40, 90, 300, 500, 700}, n);
        break;
    }
}
