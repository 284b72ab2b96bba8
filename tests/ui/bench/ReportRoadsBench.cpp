// The report windows at the largest input (datalogger files of 255 channels x 20 kinds x 255 test
// points): each road from the user's click until its job has reported, with the longest stall of
// the GUI thread (a 2 ms timer's longest gap, and how much of it the thread ran) beside the
// road's total time and a reference of the same run: the same reading or writing called straight.
#include "../../reports/NimboSamples.h"
#include "../../reports/RegulatorySamples.h"
#include "RoadRun.h"
#include "WindowBench.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "reports/BrantixReports.h"
#include "reports/CertificateInfo.h"
#include "reports/MeasurementKind.h"
#include "reports/RegulatoryRules.h"
#include "support/DataloggerFileBuilder.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "ui/BoxPicks.h"
#include "ui/reports/BranchType.h"
#include "ui/reports/BrantixRepDlg.h"
#include "ui/reports/NimboFiles.h"
#include "ui/reports/ObservationDlg.h"
#include "ui/reports/ReportHolder.h"
#include "ui/reports/ReportInfoDlg.h"
#include "ui/reports/ReportOpening.h"
#include "ui/reports/Tdt2006Dlg.h"
#include "ui/reports/VM3FlatType.h"
#include "ui/reports/VM3NimboDlg.h"
#include "ui/reports/VM3NimboTerDlg.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Limits for the longest stall of a road, not for its total time. They choose the printed verdict
// and leave the exit status alone.
constexpr double kGoalMs = 100;
constexpr double kLoadedGoalMs = 250;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Suits work that is finished when the call returns; roads that go on in the event loop go through
// RunRoad instead.
double TimedMs(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return MsSince(start);
}

// Starts true and is only ever lowered, by a nonzero writer result or a missing certificate file,
// so one failure lasts until main turns it into the exit status.
bool g_allFinished = true;

// An assistive tool reads every cell of a table, as a screen reader's review does.
double WalkMs(QWidget* table) {
    // The returned pointers are not needed: asking for a child makes Qt build the accessible
    // object of that cell, and those objects are the load the walked roads are meant to carry.
    return TimedMs([table] {
        QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(table);
        for (int i = 0; i < cells->childCount(); ++i)
            cells->child(i);
    });
}

void Report(const char* road, const RoadRun& run, double referenceMs, const char* reference) {
    // A longest stall of 180 ms, for instance, is over 100 but within 250 and prints "ok for a
    // loaded machine", however long the road took in total.
    const char* verdict = run.longest.wallMs <= kGoalMs         ? "ok"
                          : run.longest.wallMs <= kLoadedGoalMs ? "ok for a loaded machine"
                                                                : "OVER THE GOAL";
    std::printf("%-44s stall %7.0f ms (ran %7.0f ms)  total %8.0f ms  reference %8.0f ms (%s)  "
                "%s\n",
                road, run.longest.wallMs, run.longest.runningMs, run.totalMs, referenceMs,
                reference, verdict);
}

// Closes the modal windows a road opens: the certificate rows are accepted, no observations.
class ModalAnswerer {
public:
    // A modal window runs its own event loop, in which this timer still fires, so the window is
    // closed within a few milliseconds and the road's call can return. The answerer works as long
    // as it is in scope and leaves modal windows of other types alone.
    ModalAnswerer() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            // Without a modal window this is null, both casts give null and the tick does nothing.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* info = qobject_cast<CReportInfoDlg*>(modal))
                info->accept();
            else if (auto* observations = qobject_cast<CObservationDlg*>(modal))
                observations->reject();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

DlFile MaximumFile(uint8_t planKind) {
    std::vector<uint8_t> kinds;
    // Kind numbers wrap at kMeasurementKindCount, so with fewer than 20 kinds some appear twice.
    for (int i = 0; i < 20; ++i)
        kinds.push_back(static_cast<uint8_t>(i % kMeasurementKindCount));
    DlFile file = UniformDataloggerFile(255, kinds, 255);
    file.plan.kind = planKind;
    for (size_t c = 0; c < file.channels.size(); ++c)
        file.channels[c].offsetKind = planKind == 5 ? static_cast<uint8_t>(1 + c % 4) : 0;
    return file;
}

void Write(const fs::path& path, const DlFile& file) {
    // The temporary stream closes the file at the end of the statement, so a road can open it
    // straight away.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << DataloggerFileBytes(file);
}

// State the three groups of roads share: the folder for input and output, the queued prompt
// answers and the window the requests name. It holds a QWidget, so it must be created after the
// QApplication, and work must be set and filled before a road runs.
struct Bench {
    fs::path work;
    ScriptedPrompts prompts;
    QWidget page;

    std::string Out(const char* name) const { return (work / name).string(); }
    ReportRequest Request(int kind, const std::string& files) {
        return ReportRequest{&page, kind, work.string(), files, "NIMBO", QRect(400, 4, 366, 384)};
    }

    void GenericRoads();
    void GenericTableRoads(CBrantixRepDlg*& panel);
    void RegulatoryRoads();
    void CertificateRoads();
};

// Opens the panel on two files, writes each format through it, then hands it to the table roads,
// which destroy it.
void Bench::GenericRoads() {
    // Loaded once outside the panel: the load gives the parse reference, and the loaded data then
    // feeds the three writers called straight.
    CBrantixReports direct;
    const double parseMs = TimedMs([&] { direct.Load(work.string(), "max.dl"); });
    // Stays null until the opening call has returned, so the end condition tests it before asking
    // whether the panel is busy.
    CBrantixRepDlg* panel = nullptr;
    Report("generic: open, read + table",
           RunRoad(
               [&] {
                   panel = qobject_cast<CBrantixRepDlg*>(
                       OpenGenericReport(Request(GenericReport, "max.dl;max2.dl;")).child);
               },
               [&] { return panel && !panel->IsBusy(); }),
           parseMs, "parse");
    const ModalAnswerer answerer;
    // One row per output format: the box that selects it on the panel and the writer that does the
    // same work without the window.
    struct Format {
        const char* road;
        QCheckBox* box;
        const char* path;
        std::function<int()> reference;
    };
    const Format formats[] = {
        {"generic: All PDF (8,192 pages)", panel->PdfCheck(), "all",
         [&] { return direct.WriteAllMeasurementPdf("max.dl", Out("direct.pdf")); }},
        {"generic: All CSV", panel->CsvCheck(), "all",
         [&] { return direct.ExportListSeparated("max.dl", Out("direct.csv")); }},
        {"generic: XML", panel->XmlCheck(), "all",
         [&] { return direct.WriteXmlReport("max.dl", Out("direct.xml")); }},
    };
    panel->AllRadio()->setChecked(true);
    for (const Format& format : formats) {
        // Ticks the format's own box and clears the other two, so that the road writes one format
        // and can be set against one writer.
        for (QCheckBox* box : {panel->CsvCheck(), panel->PdfCheck(), panel->XmlCheck()})
            box->setChecked(box == format.box);
        // The road writes to "all" and the references to "direct" names, so neither overwrites the
        // other's output. The answer must be queued before the click asks for it.
        prompts.QueueChoice({Out(format.path)});
        const RoadRun run =
            RunRoad([&] { panel->OnGenerateReport(); }, [&] { return !panel->IsBusy(); });
        g_allFinished = g_allFinished && panel->LastResult() == 0;
        double referenceMs = 0;
        // Returns the writer's result, where 0 means success, and leaves the time in referenceMs
        // on the way.
        const int result = [&] {
            int written = 0;
            referenceMs = TimedMs([&] { written = format.reference(); });
            return written;
        }();
        g_allFinished = g_allFinished && result == 0;
        Report(format.road, run, referenceMs, "writer called straight");
    }
    // Comes last because the panel no longer exists afterwards.
    GenericTableRoads(panel);
}

// Takes the pointer by reference because it deletes the panel and must leave the caller with null
// instead of a dangling pointer.
void Bench::GenericTableRoads(CBrantixRepDlg*& panel) {
    // The combo is set before the timed part, so the road measures the handler and the work it
    // starts.
    const auto replace = [&](int block) {
        panel->BlockCombo()->setCurrentIndex(block);
        return RunRoad([&] { panel->OnBlockSelChange(block); }, [&] { return !panel->IsBusy(); });
    };
    // The unwalked replacement runs first, as its total is the reference for the walked one. Going
    // to block 1 and then back to block 0 makes both of them real changes.
    const RoadRun plain = replace(1);
    Report("generic: replace table", plain, 0, "-");
    // Makes Qt behave as if an assistive tool were attached; it is switched off again below so
    // that the later roads run without that load.
    QAccessible::setActive(true);
    const double walkMs = WalkMs(panel->MeasurementList());
    Report("generic: replace table, walked by AT", replace(0), plain.totalMs, "replace unwalked");
    // The table was just replaced, so it is walked again to give the close below accessible
    // objects to clear away.
    WalkMs(panel->MeasurementList());
    // Deleting is finished when the call returns, so there is nothing further to wait for.
    Report("generic: close panel, walked by AT",
           RunRoad([&] { delete panel; }, [] { return true; }), walkMs, "the walk itself");
    panel = nullptr;
    QAccessible::setActive(false);
}

// Follows one report page through reading, building its frame, changing files and writing the PDF.
// The steps depend on each other: the frame is built around a page whose first file has been read.
void Bench::RegulatoryRoads() {
    // Kept after the parse is timed, because the straight writer at the end works from the same
    // parsed file.
    CTdtReports direct;
    const double parseMs = TimedMs([&] { direct.ParseDataloggerFile(work.string(), "reg.dl"); });
    auto* reportPage = new CTdt2006Dlg;
    // The type, folder and file list are set before TakeSelectedFiles, and the reader is asked for
    // after it.
    reportPage->m_nReportType = TdtReport;
    reportPage->m_strFolder = work.string();
    reportPage->m_strFileList = "reg.dl;reg2.dl;";
    reportPage->TakeSelectedFiles();
    bool read = false;
    Report("regulatory: open, first file read",
           RunRoad(
               [&] {
                   // The call can return before the file is read; the last callback sets the flag
                   // that ends the road.
                   ReadBeforeOpening(Request(TdtReport, "reg.dl;"), "reg.dl",
                                     reportPage->FirstFileReader(), [&] { read = true; });
               },
               [&] { return read; }),
           parseMs, "parse");
    // The reference also reads its small file and destroys its frame, since the holder is a
    // temporary, while the road below builds its frame on a file already read.
    const double smallFrameMs = TimedMs([&] {
        auto* smallPage = new CTdt2006Dlg;
        smallPage->m_strFolder = work.string();
        smallPage->m_strFileList = "reg-small.dl;";
        smallPage->TakeSelectedFiles();
        smallPage->FirstFileReader()();
        ReportHolder(smallPage, TdtReport).show();
    });
    std::unique_ptr<ReportHolder> frame;
    Report("regulatory: frame built",
           RunRoad(
               [&] {
                   frame = std::make_unique<ReportHolder>(reportPage, TdtReport);
                   frame->show();
               },
               [] { return true; }),
           smallFrameMs, "the same on a small file");
    // Sets the combo outside the timed part and times the handler with the work it starts.
    const auto change = [&](int file) {
        reportPage->FileCombo()->setCurrentIndex(file);
        return RunRoad([&] { reportPage->OnCbnSelchangeFile(file); },
                       [&] { return !reportPage->IsBusy(); });
    };
    // File 1 is reg2.dl, written with the same arguments as reg.dl, so this change and the walked
    // one back to file 0 have equal work.
    const RoadRun plainChange = change(1);
    Report("regulatory: file change", plainChange, parseMs, "parse");
    QAccessible::setActive(true);
    WalkMs(reportPage->Grid());
    Report("regulatory: file change, grid walked by AT", change(0), plainChange.totalMs,
           "change unwalked");
    QAccessible::setActive(false);
    // These choices go into the frame's branch page row by row and later straight into the
    // reference reports, so both writers start from the same picks.
    const std::vector<BranchChoice> choices = StandardChoices(126);
    BoxModel& lists = *frame->BranchPage()->Lists();
    for (size_t t = 0; t < choices.size(); ++t) {
        const int row = static_cast<int>(t);
        Pick(lists, row, BranchType::kBranchColumn, QString::fromStdString(choices[t].branch));
        Pick(lists, row, BranchType::kTypeColumn, QString::fromStdString(choices[t].type));
    }
    // Leaves PDF as the one format, to match the single writer it is compared with.
    reportPage->CsvBox()->setChecked(false);
    reportPage->PdfBox()->setChecked(true);
    const ModalAnswerer answerer;
    prompts.QueueChoice({Out("tdt")});
    const RoadRun run = RunRoad([&] { reportPage->OnBnClickedGenerateReport(); },
                                [&] { return !reportPage->IsBusy(); });
    // Gives the directly parsed reports the choices before the clock starts, so the reference time
    // is that of the writer alone.
    ValidateGridInput(direct, choices, false);
    direct.m_strBroadcastName.assign(255, "");
    const double referenceMs = TimedMs([&] {
        g_allFinished = g_allFinished && RunRegulatoryWriter(direct, TdtReport, Out("direct")) == 0;
    });
    Report("regulatory: TDT PDF", run, referenceMs, "writer called straight");
    frame.reset();
}

// Reads the files into a report that the dialog then shares, and takes the dialog through a file
// change, the PDF and the CSV.
void Bench::CertificateRoads() {
    auto report = std::make_shared<CVM3NimboReports>();
    NimboFiles files;
    bool read = false;
    // Reads into a report of its own, so the shared one is still empty when the road fills it.
    const double directMs = TimedMs([&] {
        CVM3NimboReports alone;
        ReadNimboFiles(alone, work.string(), "ter.dl;ter2.dl;sat.dl;");
    });
    Report("certificate: open, files read",
           RunRoad(
               [&] {
                   ReadBeforeOpening(
                       Request(NimboReport, {}), {},
                       [&] {
                           // The reading fills report and files itself and returns an empty
                           // DataloggerRead just to satisfy the caller. Neither may be touched
                           // until the read flag is set.
                           files = ReadNimboFiles(*report, work.string(), "ter.dl;ter2.dl;sat.dl;");
                           return DataloggerRead{};
                       },
                       [&] { read = true; });
               },
               [&] { return read; }),
           directMs, "reading called straight");
    // Covers reading the small files, building and showing the window, and destroying it, as the
    // dialog is a temporary.
    const double smallWindowMs = TimedMs([&] {
        auto small = std::make_shared<CVM3NimboReports>();
        const NimboFiles smallFiles =
            ReadNimboFiles(*small, work.string(), "ter-small.dl;sat-small.dl;");
        CVM3NimboDlg(small, smallFiles, work.string(), "NIMBO", nullptr).show();
    });
    std::unique_ptr<CVM3NimboDlg> dialog;
    Report("certificate: window built",
           RunRoad(
               [&] {
                   // The files were read by the road before, so this measures building and showing
                   // the window.
                   dialog = std::make_unique<CVM3NimboDlg>(report, files, work.string(), "NIMBO",
                                                           nullptr);
                   dialog->show();
               },
               [] { return true; }),
           smallWindowMs, "the same on small files");
    // Parses ter2.dl because that is the file at index 1, which the first change switches to.
    const double terParseMs = TimedMs([&] {
        CVM3NimboReports alone;
        alone.ParseDataloggerFile(work.string(), "ter2.dl");
    });
    const auto change = [&](int file) {
        // Here the combo change is itself the timed action: the work starts from the combo's
        // signal, not from a handler called by the bench.
        return RunRoad([&] { dialog->TerrestrialFiles()->setCurrentIndex(file); },
                       [&] { return !dialog->IsBusy(); });
    };
    const RoadRun plainChange = change(1);
    Report("certificate: file change", plainChange, terParseMs, "parse");
    QAccessible::setActive(true);
    // Walked while the list still shows file 1, so the change back to file 0 has to replace a list
    // with accessible objects.
    WalkMs(dialog->TerrestrialPane()->MeasurementList());
    Report("certificate: file change, list walked by AT", change(0), plainChange.totalMs,
           "change unwalked");
    QAccessible::setActive(false);
    // The Off Air flat, the Launch flat and as many residential flats as a certificate takes.
    BoxModel& flats = *dialog->FlatPanel()->FlatTypes();
    // Row 0 takes entry 2, row 1 entry 3, rows 2 to 26 entry 1, which makes 25 flats, and the rows
    // after them entry 0.
    for (int r = 0; r < flats.rowCount(); ++r)
        PickEntry(flats, r, 0, r == 0 ? 2 : r == 1 ? 3 : r < 27 ? 1 : 0);
    const ModalAnswerer answerer;
    // Both answers are queued before the click: Yes for the question, then the path for the file.
    prompts.QueueAnswer(BoxAnswer::Yes);
    prompts.QueueChoice({Out("certificate.pdf")});
    const RoadRun run =
        RunRoad([&] { dialog->OnGenerateCertificate(); }, [&] { return !dialog->IsBusy(); });
    // Writes from the dialog's own report once the road has ended, so the flats picked above are
    // the same in both certificates.
    const double referenceMs = TimedMs([&] {
        g_allFinished =
            g_allFinished && dialog->Report().WriteCertificatePdf(Out("direct-cert.pdf")) == 0;
    });
    // The straight writer used another file name, so this file can only come from the road.
    g_allFinished = g_allFinished && fs::exists(Out("certificate.pdf"));
    Report("certificate: PDF", run, referenceMs, "writer called straight");
    prompts.QueueChoice({Out("certificate.csv")});
    const RoadRun csv =
        RunRoad([&] { dialog->CsvButton(true)->click(); }, [&] { return !dialog->IsBusy(); });
    // The parse is timed together with the export because this report starts empty. Using ter2.dl
    // while the dialog shows ter.dl changes nothing in the work, as both are written from the same
    // MaximumFile(7).
    const double csvMs = TimedMs([&] {
        CGenericReports alone;
        alone.ParseDataloggerFile(work.string(), "ter2.dl");
        alone.ExportListSeparated("ter2.dl", Out("direct-cert.csv"));
    });
    Report("certificate: CSV", csv, csvMs, "parse + export called straight");
    dialog.reset();
}

} // namespace

int main(int argc, char** argv) {
    StartWindowBench();
    QApplication application(argc, argv);
    // Must follow the QApplication, which on Unix takes the locale from the environment and could
    // bring in a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    TestFolders folders("bench-report-roads");
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"Logo", ""}}));
    CopyShippedConfig();
    fs::create_directories(fs::path(NimboCertificatePath()).parent_path());
    WriteText(NimboCertificatePath(), ConfigText("NimboReport", {{"TerDigitalPowerMin", "450"},
                                                                 {"TerDigitalPowerMax", "700"}}));
    Bench bench;
    bench.work = folders.Root() / "work";
    fs::create_directories(bench.work);
    // The large terrestrial and regulatory files come in pairs of equal content, so switching from
    // one to the other is a real file change of the same size in both directions.
    Write(bench.work / "max.dl", MaximumFile(7));
    Write(bench.work / "max2.dl", MaximumFile(7));
    Write(bench.work / "reg.dl", RegulatoryFile(128, 127, 255, 7, 2));
    Write(bench.work / "reg2.dl", RegulatoryFile(128, 127, 255, 7, 2));
    Write(bench.work / "reg-small.dl", RegulatoryFile(1, 1, 2));
    Write(bench.work / "ter.dl", MaximumFile(7));
    Write(bench.work / "ter2.dl", MaximumFile(7));
    Write(bench.work / "sat.dl", MaximumFile(5));
    Write(bench.work / "ter-small.dl", NimboTerrestrialFile(3));
    Write(bench.work / "sat-small.dl", NimboSatelliteFile(3));
    bench.page.resize(780, 400);
    // Qt shows and paints a child widget only while its parent is visible, so the page is shown
    // before a road opens a panel in it.
    bench.page.show();
    SayTheFiguresAreOfThisRun();
    std::printf("Report windows at the largest input (255 channels x 20 kinds x 255 test points); "
                "goal: no GUI stall over %.0f ms (%.0f ms on a loaded machine)\n",
                kGoalMs, kLoadedGoalMs);
    bench.GenericRoads();
    bench.RegulatoryRoads();
    bench.CertificateRoads();
    std::printf("%s\n", g_allFinished ? "every road wrote its files" : "A ROAD FAILED");
    // Stalls over the goal don't fail the run; the status tells whether the checked writers
    // succeeded.
    return g_allFinished ? 0 : 1;
}
