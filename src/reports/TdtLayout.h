#pragma once
// The fixed page layouts of the TDT and ICT tables, and the layout file that gives their texts.
#include "core/XmlTree.h"

#include <string>
#include <vector>

class PdfDocument;

enum class HeaderFont { Bold12, Roman12, Roman11 };

struct HeaderText {
    const char* element; // "PageLine1" comes from the page header of the family
    float x, y;
    HeaderFont font;
};

struct HeadingText {
    int column, line;
    float x, y;
};

// Above every branch column of a BER table, x from the column: ColHeading2 and the branch.
inline constexpr HeadingText kBerBranchHeading[] = {{2, 1, 0, 450}, {2, 2, 0, 440}};

enum class TableRows { ChannelLevels, BranchLevels, Ber, SatelliteLevels, IfTest };
enum class TableGrid { Terrestrial1, Terrestrial2, Ber, Satellite1, IfTest };
enum class RowCount { AllChannels, Digital, Analog };

struct TableLayout {
    const char* element;
    TableRows rows;
    TableGrid grid;
    RowCount rowCount;
    bool firstPageByNumber; // the amplifier table: page 1 carries the header
    std::vector<HeaderText> header;
    float continuationY;
    std::vector<HeadingText> headings; // the BER tables add ColHeading2 per branch column
    int observation;                   // index of its observation
    float observationBase;             // y of "Observaciones:" with no rows
};

struct ReportLayout {
    const char* configFile; // under ConfigFiles of the data folder
    const char* report;
    const char* family;
    bool bandInParentheses;
    bool berInWorstOrder;            // BER columns follow the worst points as listed, not the pairs
    std::vector<TableLayout> tables; // table number n at n - 1
};

const ReportLayout& TdtTerrestrialLayout();
const ReportLayout& TdtSatelliteLayout();
const ReportLayout& IctTerrestrialLayout();
const ReportLayout& IctSatelliteLayout();

// One table's texts from the layout file, read anew for every page. A missing element or text
// reads as empty; a file that does not parse ends the program (the reader's fatal path).
class TdtLayoutTable {
public:
    TdtLayoutTable(const ReportLayout& report, const TableLayout& table);
    std::string Text(const char* element) const;
    std::string Heading(int column, int line) const;

private:
    XmlTreeNode m_family;
    XmlTreeNode m_table;
};

// The grid lines of one page with n rows.
void DrawTableGrid(PdfDocument& pdf, TableGrid grid, int n);
