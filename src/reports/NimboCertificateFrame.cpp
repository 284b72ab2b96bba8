// The fixed parts of the installation certificate page. Coordinates in points from the
// bottom-left corner of an A4 landscape page.
#include "reports/ReportClock.h"
#include "reports/VM3NimboReports.h"

#include <cstdio>

namespace {

// Line width shared by the grid and the cell borders, so that a border drawn over a rule covers it
// exactly.
constexpr float kRule = 0.5f;
constexpr float kKhaki[] = {0.6f, 0.6f, 0.4f};

void Khaki(PdfDocument& pdf, float x, float y, float width, float height) {
    DrawNimboCell(pdf, x, y, width, height, kKhaki[0], kKhaki[1], kKhaki[2]);
}

void Black(PdfDocument& pdf, float x, float y, float width, float height) {
    DrawNimboCell(pdf, x, y, width, height, 0, 0, 0);
}

// Sets the colour back to black afterwards; the plain pdf.Text calls below set no colour and rely
// on this.
void WhiteText(PdfDocument& pdf, float x, float y, const std::string& text) {
    pdf.SetTextColour(1, 1, 1);
    pdf.Text(x, y, text);
    pdf.SetTextColour(0, 0, 0);
}

void RedText(PdfDocument& pdf, float x, float y, const std::string& text) {
    pdf.SetTextColour(1, 0, 0);
    pdf.Text(x, y, text);
    pdf.SetTextColour(0, 0, 0);
}

void Vertical(PdfDocument& pdf, float x, float top, float bottom) {
    pdf.Line(x, top, x, bottom, kRule);
}

// Left edges of the value columns. The terrestrial ones run from 85 to 449 in steps of 28 (85 + 28
// * 13 = 449). Each satellite band then has four columns of 42 and a narrow one of 14: 449 + 4 *
// 42 = 617, 617 + 14 = 631. The right edge, 813, is drawn with the outer frame.
std::vector<float> ValueColumns() {
    std::vector<float> columns;
    for (int k = 0; k <= 13; ++k) {
        columns.push_back(85.0f + 28 * k);
    }
    columns.insert(columns.end(), {491, 533, 575, 617, 631, 673, 715, 757, 799});
    return columns;
}

// Draws the grid for n residential rows of 10 points each. Whatever stands below those rows is
// shifted down by d = 10 * n, so 3 rows put the bottom of the frame at 315 - 30 = 285.
void DrawRules(PdfDocument& pdf, int n) {
    const float d = 10.0f * n;
    for (float x : {29.0f, 813.0f}) {
        Vertical(pdf, x, 535, 315 - d);
    }
    // Seven columns of 112 points. The stretch from 535 to 525 disappears under the black title
    // band painted later.
    for (float x : {141.0f, 253.0f, 365.0f, 477.0f, 589.0f, 701.0f}) {
        Vertical(pdf, x, 535, 505);
    }
    for (float x : {141.0f, 309.0f, 449.0f}) {
        Vertical(pdf, x, 505, 495);
    }
    for (float x : {225.0f, 281.0f, 449.0f, 631.0f}) {
        Vertical(pdf, x, 485, 475);
    }
    for (int k = 0; k <= 13; ++k) {
        Vertical(pdf, 85.0f + 28 * k, 475, 465);
    }
    Vertical(pdf, 631, 475, 465);
    for (float x : ValueColumns()) {
        // Comparing floats with == holds here because the column positions are small whole
        // numbers, which a float stores exactly. 253 is 85 + 28 * 6, the border between FM and
        // DAB.
        if (x == 253) {
            // The programme cell of FM and DAB is one.
            Vertical(pdf, x, 465, 445);
            Vertical(pdf, x, 425, 365);
        } else {
            Vertical(pdf, x, 465, 365);
        }
        Vertical(pdf, x, 355, 355 - d);
    }
    // Parts the point name (29 to 57) from its units (57 to 85) in the off-air and launch blocks.
    Vertical(pdf, 57, 425, 365);
    for (float x : {85.0f, 169.0f, 253.0f, 365.0f, 421.0f, 575.0f, 631.0f}) {
        Vertical(pdf, x, 335 - d, 315 - d);
    }
    for (int i = 0; i <= n + 22; ++i) {
        // These lines would cut through cells that are 20 points high: y = 455 in the transmission
        // channel row, 435 in the programme row and 325 - d in the signature row.
        if (i == 8 || i == 10 || i == n + 21) {
            continue;
        }
        const float y = 535.0f - 10 * i;
        // Rules between the units start at 57 so that they do not cross the point name, whose cell
        // is three rows high. Residential rows start below 355, so their rules never take one of
        // these heights.
        const bool unitRow = y == 415 || y == 405 || y == 385 || y == 375;
        pdf.Line(unitRow ? 57 : 29, y, 813, y, kRule);
    }
}

void DrawSignalRecords(PdfDocument& pdf, const std::array<std::string, 11>& info) {
    Black(pdf, 29, 525, 784, 10);
    WhiteText(pdf, 400, 528, "SIGNAL RECORDS");
    static const char* const kLabels[] = {"Analogue Transmitter",  "Analogue Ch.5 Transmitter",
                                          "Digital Transmitter",   "FM Transmitter",
                                          "DAB Transmitter",       "Satellite Position One",
                                          "Satellite Position Two"};
    // The first seven entries of info follow the order of the labels; 7 and 8 are the engineer and
    // the address below, and 9 and 10 are printed in the completion block.
    for (int i = 0; i < 7; ++i) {
        const float x = 29.0f + 112 * i;
        Khaki(pdf, x, 515, 112, 10);
        pdf.Text(x + 10, 517, kLabels[i]);
        RedText(pdf, x + 2, 507, info[i]);
    }
    Khaki(pdf, 29, 495, 112, 10);
    Khaki(pdf, 309, 495, 140, 10);
    pdf.Text(39, 497, "Project Engineer");
    pdf.Text(319, 497, "Site Address");
    RedText(pdf, 143, 497, info[7]);
    RedText(pdf, 451, 497, info[8]);
}

void DrawLevelHeadings(PdfDocument& pdf) {
    Khaki(pdf, 29, 485, 784, 10);
    Khaki(pdf, 29, 475, 784, 10);
    pdf.Text(400, 487, "SIGNAL LEVELS (dB\u00B5V)");
    const struct {
        float x, width, labelX;
        const char* label;
    } kGroups[] = {{29, 196, 95, "Terrestrial Analogue"},
                   {225, 56, 235, "Radio"},
                   {281, 168, 347, "Terrestrial Digital"},
                   {449, 182, 487, "Low Band Satellite(MHz)"},
                   {631, 182, 683, "High Band Satellite(MHz)"}};
    // The widths add up to the full strip, 196 + 56 + 168 + 182 + 182 = 784, so each group starts
    // where the one before it ends. Change a width and the next x must move with it.
    for (const auto& group : kGroups) {
        Khaki(pdf, group.x, 475, group.width, 10);
        pdf.Text(group.labelX, 477, group.label);
    }
    Khaki(pdf, 29, 465, 56, 10);
    pdf.Text(39, 467, "Service");
    Black(pdf, 85, 465, 728, 10);
    const std::pair<float, const char*> kServices[] = {{95, "A1"},
                                                       {123, "A2"},
                                                       {151, "A3"},
                                                       {179, "A4"},
                                                       {207, "A5"},
                                                       {235, "FM"},
                                                       {263, "DAB"},
                                                       {286, "Mux 1"},
                                                       {314, "Mux 2"},
                                                       {342, "Mux A"},
                                                       {370, "Mux B"},
                                                       {398, "Mux C"},
                                                       {426, "Mux D"},
                                                       {487, "Local Oscillator-9750"},
                                                       {655, "Local Oscillator-10600"}};
    for (const auto& [x, text] : kServices) {
        WhiteText(pdf, x, 467, text);
    }
    Khaki(pdf, 29, 445, 56, 20);
    pdf.Text(39, 457, "Transmission");
    pdf.Text(39, 447, "Channel");
    Khaki(pdf, 29, 425, 56, 20);
    pdf.Text(39, 435, "Programme");
    for (float x :
         {85.0f, 113.0f, 141.0f, 169.0f, 197.0f, 281.0f, 309.0f, 337.0f, 365.0f, 393.0f, 421.0f}) {
        Khaki(pdf, x, 425, 28, 20);
    }
    // One cell of 56 points for FM and DAB together, matching the gap that DrawRules leaves at
    // 253.
    Khaki(pdf, 225, 425, 56, 20);
    for (float x : {449.0f, 491.0f, 533.0f, 575.0f, 631.0f, 673.0f, 715.0f, 757.0f}) {
        Khaki(pdf, x, 425, 42, 20);
    }
    Khaki(pdf, 617, 425, 14, 20);
    Khaki(pdf, 799, 425, 14, 20);
}

// Paints one block of three rows downward from top. Off Air at 425 reaches down to 395, which is
// the top passed for Launch. nameX is given by the caller because the two names differ in width.
void DrawPointHeadings(PdfDocument& pdf, float top, const char* name, float nameX) {
    Khaki(pdf, 29, top - 30, 28, 30);
    pdf.Text(nameX, top - 18, name);
    const char* const kUnits[] = {"dB\u00B5V", "C/N", "BER"};
    for (int i = 0; i < 3; ++i) {
        const float y = top - 10.0f * (i + 1);
        Khaki(pdf, 57, y, 28, 10);
        pdf.Text(59, y + 2, kUnits[i]);
    }
}

// Day first, with day and month padded to two digits: day 5 of month 3 begins "05 - 03 - ".
std::string TodayText() {
    const ReportDate today = ReportNow();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d - %02d - %d", today.day, today.month, today.year);
    return buffer;
}

void DrawResidentialFrame(PdfDocument& pdf, const std::array<std::string, 11>& info, int n) {
    const float d = 10.0f * n;
    Khaki(pdf, 29, 355, 784, 10);
    pdf.Text(365, 357, "RESIDENTIAL RECORDS (dB\u00B5V)");
    // Shades the name cells of the residential rows without writing into them. The last one has
    // its lower edge at 355 - d, where the completion band begins.
    for (int k = 0; k < n; ++k) {
        Khaki(pdf, 29, 345.0f - 10 * k, 56, 10);
    }
    Khaki(pdf, 29, 345 - d, 784, 10);
    pdf.Text(365, 347 - d, "ENGINEERS COMPLETION");
    Khaki(pdf, 29, 335 - d, 784, 10);
    pdf.Text(235, 337 - d,
             "I CERTIFY the completed details to be correct and that the system has been fully "
             "tested and is working to the specification");
    // Label cells of the signature row, 20 points high. The gaps between them take the date and
    // info 9 and 10; the space right of "Signed" stays blank.
    Khaki(pdf, 29, 315 - d, 56, 20);
    Khaki(pdf, 169, 315 - d, 84, 20);
    Khaki(pdf, 365, 315 - d, 56, 20);
    Khaki(pdf, 575, 315 - d, 56, 20);
    pdf.Text(43, 323 - d, "DATE");
    pdf.Text(197, 327 - d, "Engineers");
    pdf.Text(197, 317 - d, "Name");
    pdf.Text(375, 323 - d, "On behalf of");
    pdf.Text(599, 323 - d, "Signed");
    RedText(pdf, 99, 323 - d, TodayText());
    RedText(pdf, 255, 323 - d, info[9]);
    RedText(pdf, 423, 323 - d, info[10]);
}

} // namespace

// Fills first and draws the four borders afterwards, because the fill would otherwise cover the
// inner half of each border.
void DrawNimboCell(PdfDocument& pdf, float x, float y, float width, float height, float red,
                   float green, float blue) {
    pdf.FillBox(x, y, width, height, red, green, blue);
    pdf.Line(x, y, x + width, y, kRule);
    pdf.Line(x + width, y, x + width, y + height, kRule);
    pdf.Line(x + width, y + height, x, y + height, kRule);
    pdf.Line(x, y + height, x, y, kRule);
}

// Takes two opposite corners, unlike DrawNimboCell, which takes a corner and a size; x1, y1 must
// be the lower left one.
void DrawShadedBox(PdfDocument& pdf, float x1, float y1, float x2, float y2) {
    DrawNimboCell(pdf, x1, y1, x2 - x1, y2 - y1, 1.0f, 0.6f, 0.4f);
}

void DrawNimboCertificateFrame(PdfDocument& pdf, const std::array<std::string, 11>& info,
                               int residentialRows) {
    // The rules go first so that the filled cells can cover the stretches that run through them.
    // The font must be set before the first text, since none of the drawing helpers chooses one.
    DrawRules(pdf, residentialRows);
    pdf.SetFont("Helvetica", 7);
    DrawSignalRecords(pdf, info);
    DrawLevelHeadings(pdf);
    DrawPointHeadings(pdf, 425, "Off Air", 32);
    DrawPointHeadings(pdf, 395, "Launch", 31);
    DrawResidentialFrame(pdf, info, residentialRows);
}
