// Not a test. The longest stall of the GUI thread on each road that reads or writes a large file
// from a window, at the road's largest input, offscreen: a timer ticks every 5 ms on the GUI
// thread and the longest gap between two ticks is the stall (beside it, how much of that gap the
// GUI thread ran: the program's own share on a busy machine). Each road prints its stall, its
// total time, and as a reference the same work done at once on the calling thread, which is what
// the window would have stood still for. Goal: no stall above 100 ms (250 ms on a loaded machine).
// 1. CSV viewer: a file of 300,000 rows of 6 fields (11.6 MB) opened.
// 2. Text editor: a 50 MB day log, one letter typed, saved.
// 3. Plan page: a plan of 65,535 channels loaded (falling and shuffled order), shown again and
//    switched to from another such plan, saved; a plan set of 255 plans read and written.
#include "LargestPlan.h"
#include "RoadRun.h"
#include "WindowBench.h"
#include "core/CsvFields.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "plans/PlanSet.h"
#include "plans/PlanStore.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "ui/advanced/ChannelList.h"
#include "ui/advanced/ChannelPlanEditorPage.h"
#include "ui/editors/CSVEditor.h"
#include "ui/editors/EditorText.h"
#include "ui/editors/TextEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kGoalMs = 100;
constexpr int kLargestPlan = 65535;
constexpr int kSetPlans = kMaxPlans;
constexpr int kSetPlanChannels = 512;

double SecondsOf(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e9;
}

bool g_met = true;

void Print(const char* road, const RoadRun& run, const char* reference, double referenceSeconds) {
    const bool met = run.longest.wallMs <= kGoalMs;
    g_met = g_met && met;
    std::printf("  %-34s longest GUI stall %6.1f ms (ran %6.1f ms of it), total %6.2f s%s\n"
                "  %-34s reference, %s: %.2f s\n",
                road, run.longest.wallMs, run.longest.runningMs, run.totalMs / 1000,
                met ? "" : "  ABOVE THE GOAL", "", reference, referenceSeconds);
}

// ---- CSV viewer ----

void CsvRoad(const std::string& folder, ScriptedPrompts& prompts) {
    std::string bytes;
    for (int row = 0; row < 300000; ++row)
        bytes += std::to_string(row) + ",17/12/26,07:55:00,CH21,-45.3,caf\xe9\r\n";
    const std::string path = folder + "/large.csv";
    WriteText(path, bytes);
    std::printf("CSV viewer, %zu bytes, %zu rows of 6 fields\n", bytes.size(),
                static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    CCSVEditor viewer;
    viewer.show();
    prompts.QueueChoice({path});
    const RoadRun run =
        RunRoad([&] { viewer.OnBnClickedOpen(); }, [&] { return !viewer.IsReading(); });
    const double reference = SecondsOf([&] {
        size_t fields = 0;
        for (size_t start = 0; start < bytes.size();) {
            const size_t lf = std::min(bytes.find('\n', start), bytes.size());
            fields += SplitCsvFields(Cp1252ToUtf8(bytes.substr(start, lf - start)), ',').size();
            start = lf + 1;
        }
        std::printf("  (%zu fields)\n", fields);
    });
    Print("read", run, "the file split into its fields at once", reference);
}

// ---- Text editor ----

void TextEditorRoad(const std::string& folder) {
    std::string bytes;
    for (int line = 0; bytes.size() < (50u << 20); ++line)
        bytes += "Command writing in serial port : *?VR line " + std::to_string(line) +
                 " caf\xe9<-->Thu Dec 17 07:55:00 2026\r\n";
    const std::string path = folder + "/Day.log";
    WriteText(path, bytes);
    std::printf("Text editor, a day log of %zu bytes\n", bytes.size());
    CTextEditor editor(nullptr, path);
    editor.show();
    RunRoad([] {}, [&] { return !editor.IsLoading(); });
    LetTheWindowSettle(); // the first layout of the loaded text belongs to the load
    editor.Editor()->moveCursor(QTextCursor::End);
    editor.Editor()->insertPlainText("x");
    const RoadRun run = RunRoad([&] { editor.OnSave(); }, [&] { return !editor.IsSaving(); });
    const double reference = SecondsOf([&] {
        EditorTextSnapshotter text(*editor.Editor()->document());
        while (!text.TakeSlice(std::numeric_limits<int>::max())) {
        }
        const EditorFileBytes file = FileBytesFromEditorText(text.TakeSnapshot(), LineEnd::CrLf);
        ReplaceFileContents(folder + "/reference.log", file.bytes);
    });
    Print("save", run, "encoded and written at once", reference);
}

// ---- Plan page ----

std::string WritePlan(const std::string& path, const std::vector<int64_t>& khz) {
    PlanStore store;
    store.Record(0) = LargestPlanRecord(khz);
    store.SavePlanFileTo(0, path);
    return path;
}

void ClickPlan(ChannelPlanEditorPage& page, int row) {
    page.PlanList()->setCurrentRow(row);
    page.OnNmClickPlanList();
}

void PlanRoads(const std::string& folder, ScriptedPrompts& prompts) {
    const std::vector<int64_t> rising = RisingKhz(kLargestPlan);
    const std::vector<int64_t> falling(rising.rbegin(), rising.rend());
    std::vector<int64_t> shuffled = rising;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(65535));

    ChannelPlanEditorPage page(nullptr);
    page.resize(800, 600);
    page.show();
    const auto idle = [&] { return !page.IsWorking(); };
    std::printf("Plan page, plans of %d channels\n", kLargestPlan);
    for (const auto& [order, khz] : {std::pair{"falling", &falling}, {"shuffled", &shuffled}}) {
        const std::string path = WritePlan(folder + "/" + order + ".CAN", *khz);
        prompts.QueueChoice({path});
        const RoadRun run = RunRoad([&] { page.OnBnClickedLoadOnePlan(); }, idle);
        const double reference = SecondsOf([&] {
            PlanStore store;
            store.LoadPlanFile(path, 0);
            QListWidget list;
            QStringList labels;
            for (const PlanChannel& channel : store.Record(0).m_channels)
                labels.append(QString::fromStdString(channel.label));
            list.addItems(labels);
        });
        Print((std::string("load, ") + order).c_str(), run,
              "read, decoded, sorted and put in a list widget at once", reference);
    }

    const int rows = page.PlanRowCount();
    const RoadRun again = RunRoad([&] { ClickPlan(page, rows - 1); }, [] { return true; });
    const RoadRun other = RunRoad([&] { ClickPlan(page, 0); }, [] { return true; });
    const double showReference = SecondsOf([&] {
        QListWidget list;
        QStringList labels;
        for (const PlanChannel& channel : page.Store().Record(0).m_channels)
            labels.append(QString::fromStdString(channel.label));
        list.addItems(labels);
    });
    Print("showing the shown plan again", again, "its labels put in a list widget", showReference);
    Print("showing the other large plan", other, "its labels put in a list widget", showReference);

    prompts.QueueChoice({folder + "/saved.CAN"});
    const RoadRun save = RunRoad([&] { page.OnBnClickedSaveOnePlan(); }, idle);
    const double saveReference =
        SecondsOf([&] { page.Store().SavePlanFileTo(0, folder + "/reference.CAN"); });
    Print("save", save, "encoded and written at once", saveReference);
    page.Store().MarkModified(0);

    std::printf("Plan page, a plan set of %d plans of %d channels\n", kSetPlans, kSetPlanChannels);
    const std::vector<int64_t> setKhz(rising.begin(), rising.begin() + kSetPlanChannels);
    const std::string setFolder = folder + "/set";
    std::filesystem::create_directories(setFolder);
    std::string set = "SEND *8613&\n";
    for (int plan = 0; plan < kSetPlans; ++plan) {
        const std::string name = "P" + std::to_string(plan);
        WritePlan(setFolder + "/" + name + ".CAN", setKhz);
        set += "SENDRESOURCE " + name + ".CAN  02\n";
    }
    WriteText(setFolder + "/set.PRO", set);
    prompts.QueueChoice({setFolder + "/set.PRO"});
    prompts.QueueAnswer(BoxAnswer::No); // the unsaved changes go
    const RoadRun setRead = RunRoad([&] { page.OnBnClickedLoadPlanSet(); }, idle);
    std::printf("  (%d plans listed)\n", page.PlanRowCount());
    const double setReadReference = SecondsOf([&] {
        PlanStore store;
        LoadPlanSetFrom(store, setFolder + "/set.PRO", {});
    });
    Print("plan set read", setRead, "read and listed at once", setReadReference);

    prompts.QueueChoice({setFolder + "/saved.PRO"});
    const RoadRun setWrite = RunRoad([&] { page.OnBnClickedSavePlanSet(); }, idle);
    std::vector<std::string> labels;
    for (int row = 0; row < page.PlanRowCount(); ++row)
        labels.push_back(page.PlanList()->item(row)->text().toStdString());
    const double setWriteReference =
        SecondsOf([&] { SavePlanSetTo(page.Store(), labels, setFolder + "/reference.PRO"); });
    Print("plan set write", setWrite, "written at once", setWriteReference);
}

} // namespace

int main(int argc, char** argv) {
    StartWindowBench();
    QApplication application(argc, argv);
    const ProcessStateGuard state;
    TestFolders folders("bench-gui-stalls");
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    ScriptedPrompts prompts;
    SayTheFiguresAreOfThisRun();
    // The plan set's password line comes from the settings.
    WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {}));
    const std::string folder = folders.Root().string();
    CsvRoad(folder, prompts);
    TextEditorRoad(folder);
    PlanRoads(folder, prompts);
    std::printf("%s\n", g_met ? "Every road kept the GUI thread within 100 ms."
                              : "A road held the GUI thread longer than 100 ms.");
    return 0;
}
