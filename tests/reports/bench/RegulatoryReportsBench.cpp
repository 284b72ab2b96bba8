// A maximum TDT terrestrial report (255 channels, half of them analogue; 255 test points in 126
// branches) written as the PDF and as the FENITEL XML, each in a process of its own, against a
// bare libharu program drawing the same pages, texts and lines and against the XML tree writing
// the same elements.
#include "../RegulatorySamples.h"
#include "ChildMeasure.h"
#include "core/XmlTree.h"
#include "reports/TdtReports.h"
#include "support/TestFolders.h"

#include <hpdf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kChannels = 255, kTestPoints = 255, kBranches = 126;

// Runs inside the timed jobs as well as in the warm-up, so parsing and checking the input count in
// the report's own time, while the bare programs start from data already at hand. It stops at the
// first step that fails.
bool LoadMaximum(CTdtReports& report, const std::string& folder) {
    if (!report.ParseDataloggerFile(folder, "max.dl")) {
        return false;
    }
    if (ValidateGridInput(report, StandardChoices(kBranches), false) != 0) {
        return false;
    }
    // One name for each of the 255 channels, set only once the file has been parsed and its input
    // accepted.
    report.m_strBroadcastName.assign(kChannels, "Emisora");
    return true;
}

// The recorded drawings replayed straight through libharu, one text object per page.
bool BarePdf(const std::vector<PdfDrawing>& drawings, const std::string& path) {
    // With no error handler given, a libharu error calls nothing here; the result rests on the
    // status of the save alone.
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Page page = nullptr;
    int pageNumber = 0;
    bool inText = false;
    for (const PdfDrawing& d : drawings) {
        // pageNumber starts at 0, so recorded pages have to count from 1, or the first drawing
        // would find no page to draw on. Drawings also have to come grouped by page, since a
        // change of number opens a new page.
        if (d.page != pageNumber) {
            if (inText) {
                HPDF_Page_EndText(page);
                inText = false;
            }
            page = HPDF_AddPage(pdf);
            HPDF_Page_SetWidth(page, 800);
            HPDF_Page_SetHeight(page, 530);
            HPDF_Page_SetLineWidth(page, 0.5);
            pageNumber = d.page;
        }
        if (d.kind == PdfDrawing::Kind::Line) {
            // libharu accepts no path operators inside a text object, so a line closes the open
            // one. Text, text, line, text on one page thus makes two text objects.
            if (inText) {
                HPDF_Page_EndText(page);
                inText = false;
            }
            HPDF_Page_MoveTo(page, d.x, d.y);
            HPDF_Page_LineTo(page, d.x2, d.y2);
            HPDF_Page_Stroke(page);
            continue;
        }
        if (!inText) {
            HPDF_Page_BeginText(page);
            inText = true;
        }
        HPDF_Page_SetFontAndSize(page, HPDF_GetFont(pdf, d.font.c_str(), "WinAnsiEncoding"),
                                 d.size);
        HPDF_Page_TextOut(page, d.x, d.y, ToWinAnsi(d.text).c_str());
    }
    if (inText) {
        HPDF_Page_EndText(page);
    }
    const bool saved = HPDF_SaveToFile(pdf, path.c_str()) == HPDF_OK;
    HPDF_Free(pdf);
    return saved;
}

// One step of building the same tree: an element opened at a depth, or a text or CDATA of the
// element opened last.
struct XmlStep {
    int depth;
    XmlItemKind kind;
    std::string value;
};

// Walks the tree depth first, in document order. An item's index counts within its own kind, hence
// the separate lists of texts and sections. A root holding a (with the text x) and then b gives
// {0, Child, a}, {1, Text, x}, {0, Child, b}. Attributes are not recorded.
void Flatten(const XmlTreeNode& node, int depth, std::vector<XmlStep>& steps) {
    const std::vector<std::string> texts = node.Texts();
    const std::vector<XmlClearSection> sections = node.ClearSections();
    for (const XmlItem& item : node.Items()) {
        const auto index = static_cast<size_t>(item.index);
        if (item.kind == XmlItemKind::Child) {
            const XmlTreeNode child = XmlTreeNode::ChildAt(node, item.index);
            steps.push_back({depth, XmlItemKind::Child, child.Name()});
            Flatten(child, depth + 1, steps);
        } else {
            steps.push_back(
                {depth, item.kind,
                 item.kind == XmlItemKind::Text ? texts[index] : sections[index].content});
        }
    }
}

// The same elements added to a fresh tree and written.
bool BareXml(const std::vector<XmlStep>& steps, const std::string& path) {
    std::vector<XmlTreeNode> open = {XmlTreeNode::CreateDeclaration()};
    XmlTreeNode::AddVersionAttribute(open[0]);
    for (const XmlStep& step : steps) {
        // Drops the elements that ended before this step, leaving the parent last. In the example
        // at Flatten, b at depth 0 cuts the list back to the declaration alone, so b becomes a
        // sibling of a.
        open.resize(static_cast<size_t>(step.depth) + 1);
        if (step.kind == XmlItemKind::Child) {
            open.push_back(XmlTreeNode::AddChild(open.back(), step.value));
        } else if (step.kind == XmlItemKind::Text) {
            XmlTreeNode::AddText(open.back(), step.value);
        } else {
            XmlTreeNode::AddClearSection(open.back(), XmlClearKind::CData, step.value);
        }
    }
    return XmlTreeNode::WriteFile(path, open[0]) == 0;
}

// The ratio is bare time over own time: 100 ms bare against 150 ms gives 0.67, and higher is
// better. The 0.5 is only printed and does not affect the exit code.
void Report(const char* what, const Run& ours, const Run& bare) {
    std::printf("%-22s %8.0f ms (bare %8.0f ms)  time ratio %5.2f (reference >= 0.5)  %s\n", what,
                ours.ms, bare.ms, bare.ms / ours.ms, ours.ok && bare.ok ? "ok" : "FAILED");
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmora3-bench-tdt-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    g_strUserFolder = folder.string();
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    CopyShippedConfig();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is parsed. 128 and 127 add up to kChannels.
    std::ofstream(folder / "max.dl", std::ios::binary)
        << DataloggerFileBytes(RegulatoryFile(128, 127, kTestPoints, 7, 2));
    const std::string dir = folder.string();

    CTdtReports recorded;
    recorded.RecordPdfDrawings(true);
    if (!LoadMaximum(recorded, dir) ||
        recorded.WriteTdtTerrestrialPdf(recorded.m_nOutputPoint, recorded.m_nInputPoint,
                                        (folder / "warm.pdf").string()) != 0 ||
        recorded.WriteFenitelTerrestrialXml((folder / "warm.xml").string()) != 0) {
        std::printf("the maximum report could not be written\n");
        return 1;
    }
    const std::vector<PdfDrawing> drawings = recorded.LastPdfDrawings();
    std::vector<XmlStep> steps;
    // A failed read is not reported here; its code is looked at in the bare XML run, which then
    // counts as failed.
    const XmlReadResult xml = ReadXmlFile((folder / "warm.xml").string());
    Flatten(xml.node, 0, steps);

    // A fresh report without recording, so the cost of keeping the drawings stays out of the
    // measured time.
    const Run pdf = Measure([&dir, &folder] {
        CTdtReports report;
        return LoadMaximum(report, dir) &&
               report.WriteTdtTerrestrialPdf(report.m_nOutputPoint, report.m_nInputPoint,
                                             (folder / "tdt.pdf").string()) == 0;
    });
    const Run barePdf = Measure([&] { return BarePdf(drawings, (folder / "bare.pdf").string()); });
    const Run fenitel = Measure([&dir, &folder] {
        CTdtReports report;
        return LoadMaximum(report, dir) &&
               report.WriteFenitelTerrestrialXml((folder / "fenitel.xml").string()) == 0;
    });
    const Run bareXml = Measure(
        [&] { return xml.code == kXmlNoError && BareXml(steps, (folder / "bare.xml").string()); });
    std::printf("%zu drawings on %d pages\n", drawings.size(), drawings.back().page);
    Report("parse+TDT PDF", pdf, barePdf);
    Report("parse+FENITEL XML", fenitel, bareXml);
    std::filesystem::remove_all(folder);
    return pdf.ok && barePdf.ok && fenitel.ok && bareXml.ok ? 0 : 1;
}
