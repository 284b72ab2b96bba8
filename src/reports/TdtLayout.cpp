#include "reports/TdtLayout.h"

#include "core/Folders.h"
#include "reports/PdfDocument.h"

#include <filesystem>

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
    const float bottom = 360 - 25 * n;
    Verticals(pdf, outer, 430, bottom);
    Verticals(pdf, {350, 400, 450, 550, 600, 650}, 375, bottom);
    Horizontal(pdf, 40, 700, 430);
    Horizontal(pdf, 40, 700, 360);
    Horizontal(pdf, 300, 700, 390);
    Horizontal(pdf, 300, 700, 375);
    for (int j = 0; j < n; ++j) {
        Horizontal(pdf, 40, 700, 335 - 25.0f * j);
    }
}

} // namespace

const ReportLayout& TdtTerrestrialLayout() {
    static const ReportLayout layout{"TDT_Config.xml",
                                     "TDTReport",
                                     "TDTTerTables",
                                     true,
                                     false,
                                     {{"TABLETDT34A",
                                       TableRows::ChannelLevels,
                                       TableGrid::Terrestrial1,
                                       RowCount::AllChannels,
                                       true,
                                       {{"PageLine1", 100, 500, B12},
                                        {"TableName", 250, 470, B12},
                                        {"TableLine1", 40, 450, B12},
                                        {"TableLine2", 40, 433, R12},
                                        {"TableLine3", 40, 419, R12}},
                                       420,
                                       kAmplifierHeadings,
                                       0,
                                       351},
                                      {"TABLETDT34BA",
                                       TableRows::BranchLevels,
                                       TableGrid::Terrestrial2,
                                       RowCount::AllChannels,
                                       false,
                                       {{"TableName", 250, 500, B12},
                                        {"TableLine1", 40, 485, B12},
                                        {"TableLine2", 40, 470, R12},
                                        {"TableLine3", 40, 460, R12},
                                        {"TableLine4", 40, 446, R12},
                                        {"TableLine5", 40, 436, R12}},
                                       440,
                                       kBranchHeadings,
                                       1,
                                       346},
                                      {"TABLETDT35",
                                       TableRows::Ber,
                                       TableGrid::Ber,
                                       RowCount::Digital,
                                       false,
                                       {{"TableName", 300, 500, B12},
                                        {"TableLine1", 40, 480, B12},
                                        {"TableLine2", 40, 465, R12}},
                                       470,
                                       kBerHeadings,
                                       2,
                                       405}}};
    return layout;
}

const ReportLayout& TdtSatelliteLayout() {
    static const ReportLayout layout{"TDT_Config.xml",
                                     "TDTReport",
                                     "TDTSatTables",
                                     true,
                                     false,
                                     {{"TABLETDT42",
                                       TableRows::SatelliteLevels,
                                       TableGrid::Satellite1,
                                       RowCount::Digital,
                                       false,
                                       {{"PageLine1", 195, 490, B12},
                                        {"TableName", 300, 470, B12},
                                        {"TableLine1", 40, 450, B12},
                                        {"TableLine2", 40, 435, B12}},
                                       440,
                                       {{1, 1, 45, 420},
                                        {1, 2, 45, 410},
                                        {2, 1, 95, 420},
                                        {2, 2, 95, 410},
                                        {3, 1, 200, 420},
                                        {3, 2, 200, 410},
                                        {4, 1, 305, 420},
                                        {4, 2, 305, 410},
                                        {4, 3, 380, 380},
                                        {5, 1, 505, 420},
                                        {5, 2, 505, 410},
                                        {5, 3, 580, 380}},
                                       0,
                                       350},
                                      {"TABLETDT43",
                                       TableRows::Ber,
                                       TableGrid::Ber,
                                       RowCount::Digital,
                                       false,
                                       {{"TableName", 300, 500, B12},
                                        {"TableLine1", 40, 490, B12},
                                        {"TableLine2", 40, 475, R12},
                                        {"TableLine3", 40, 462, R12}},
                                       470,
                                       kBerHeadings,
                                       1,
                                       405}}};
    return layout;
}

const ReportLayout& IctTerrestrialLayout() {
    static const ReportLayout layout{"ICT_Config.xml",
                                     "ICTReport",
                                     "ICTTerTables",
                                     false,
                                     true,
                                     {{"TABLEICT33A",
                                       TableRows::ChannelLevels,
                                       TableGrid::Terrestrial1,
                                       RowCount::AllChannels,
                                       true,
                                       {{"PageLine1", 150, 500, B12},
                                        {"TableName", 250, 470, B12},
                                        {"TableLine1", 40, 447, B12},
                                        {"TableLine2", 40, 432, R12},
                                        {"TableLine3", 40, 420, R12}},
                                       420,
                                       kAmplifierHeadings,
                                       0,
                                       351},
                                      {"TABLEICT33Ba",
                                       TableRows::BranchLevels,
                                       TableGrid::Terrestrial2,
                                       RowCount::AllChannels,
                                       false,
                                       {{"TableName", 250, 500, B12},
                                        {"TableLine1", 40, 482, B12},
                                        {"TableLine2", 40, 467, R12},
                                        {"TableLine3", 40, 453, R12},
                                        {"TableLine4", 40, 441, R12}},
                                       440,
                                       kBranchHeadings,
                                       1,
                                       346},
                                      {"TABLEICT34",
                                       TableRows::Ber,
                                       TableGrid::Ber,
                                       RowCount::Digital,
                                       false,
                                       {{"TableName", 300, 500, B12},
                                        {"TableLine1", 40, 480, B12},
                                        {"TableLine2", 40, 465, R12}},
                                       470,
                                       kBerHeadings,
                                       2,
                                       405}}};
    return layout;
}

const ReportLayout& IctSatelliteLayout() {
    static const ReportLayout layout{"ICT_Config.xml",
                                     "ICTReport",
                                     "ICTSatTables",
                                     false,
                                     true,
                                     {{"TABLEICT43",
                                       TableRows::SatelliteLevels,
                                       TableGrid::Satellite1,
                                       RowCount::Digital,
                                       false,
                                       {{"PageLine1", 195, 490, B12},
                                        {"TableName", 300, 470, B12},
                                        {"TableLine1", 40, 450, B12},
                                        {"TableLine2", 40, 438, B12}},
                                       440,
                                       {{1, 1, 45, 420},
                                        {1, 2, 45, 410},
                                        {2, 1, 95, 420},
                                        {2, 2, 95, 410},
                                        {2, 3, 95, 400},
                                        {3, 1, 200, 420},
                                        {3, 2, 200, 410},
                                        {3, 3, 200, 400},
                                        {4, 1, 305, 420},
                                        {4, 2, 305, 410},
                                        {4, 3, 380, 380},
                                        {5, 1, 505, 420},
                                        {5, 2, 505, 410},
                                        {5, 3, 580, 380}},
                                       0,
                                       350},
                                      {"TABLEICT44",
                                       TableRows::Ber,
                                       TableGrid::Ber,
                                       RowCount::Digital,
                                       false,
                                       {{"TableName", 300, 500, B12},
                                        {"TableLine1", 40, 480, B12},
                                        {"TableLine2", 40, 465, R12}},
                                       470,
                                       {{1, 1, 45, 450}, {1, 2, 45, 440}},
                                       1,
                                       405},
                                      {"TABLEICT33Bb",
                                       TableRows::IfTest,
                                       TableGrid::IfTest,
                                       RowCount::Analog,
                                       false,
                                       {{"TableName", 300, 500, B12},
                                        {"TableLine1", 40, 489, B12},
                                        {"TableLine2", 40, 474, R11},
                                        {"TableLine3", 40, 462, R11},
                                        {"TableLine4", 40, 450, R11},
                                        {"TableLine5", 40, 438, R11}},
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
                                       350}}};
    return layout;
}

TdtLayoutTable::TdtLayoutTable(const ReportLayout& report, const TableLayout& table) {
    const std::string path =
        (std::filesystem::path(g_strUserFolder) / "ConfigFiles" / report.configFile).string();
    const XmlTreeNode document = XmlTreeNode::OpenFile(path);
    const bool isReport = document.HasName() && XmlNamesEqual(document.Name(), report.report);
    const XmlTreeNode root =
        isReport ? document : XmlTreeNode::ChildByName(document, report.report);
    m_family = XmlTreeNode::ChildByName(root, report.family);
    m_table = XmlTreeNode::ChildByName(m_family, table.element);
}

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
        Verticals(pdf, {490}, 388, 365 - 25 * n);
        Horizontal(pdf, 400, 580, 388);
        Horizontal(pdf, 40, 580, 410);
        for (int j = 0; j <= rows; ++j) {
            Horizontal(pdf, 40, 580, 365 - 25.0f * j);
        }
        break;
    case TableGrid::Terrestrial2:
        BranchGrid(pdf, {40, 90, 140, 300, 500, 700}, n);
        Verticals(pdf, {220}, 360, 360 - 25 * n);
        break;
    case TableGrid::Ber: {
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
