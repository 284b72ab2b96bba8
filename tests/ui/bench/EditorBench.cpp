// Not a test. The text editor and the CSV viewer on large inputs, each figure beside a reference
// from the same run, offscreen:
// 1. A 50 MB day log: the time until the whole text is shown and the longest pause of the GUI
//    thread until it is shown and painted, then while the view jumps to the end and back, against
//    a bare QPlainTextEdit given the same text (its pause is the whole time; goal: a pause of
//    0.5 s or less).
// 2. An 8 MB file of one line: the same, then the process's CPU while the window is shown with
//    the cursor blinking, against the bare QPlainTextEdit (goal: 5% or less).
// 3. One CSV line of 100,000 fields (and of 25,000 and 50,000, to show the growth) in the CSV
//    viewer, against splitting the line and filling a bare table of as many columns.
#include "WindowBench.h"
#include "core/CsvFields.h"
#include "core/EquipmentInfo.h"
#include "core/TextCodec.h"
#include "support/CpuTime.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "ui/editors/CSVEditor.h"
#include "ui/editors/TextEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Runs the event loop until `done`, timing the longest stretch in which the GUI thread did not
// come back to it.
struct GuiRun {
    double seconds = 0;
    double longestPause = 0;
};
GuiRun RunUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    longest = std::max(longest, clock.elapsed() - last);
    return {clock.elapsed() / 1000.0, longest / 1000.0};
}

// The process's CPU share while the event loop runs for a while with the window shown.
double CpuShareWhileShown(double seconds) {
    const double start = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    RunUntil([&] { return clock.elapsed() > seconds * 1000; });
    return (CpuSeconds() - start) / (clock.elapsed() / 1000.0);
}

// The first layout and paint; the longest pause meanwhile.
double Settle() {
    const double first = RunUntil([] { return true; }).longestPause;
    QElapsedTimer clock;
    clock.start();
    return std::max(first, RunUntil([&] { return clock.elapsed() > 1500; }).longestPause);
}

// The view jumps to the end of the text and back to its start, as a drag of the scroll bar does;
// the longest pause of the GUI thread meanwhile.
double JumpToTheEndAndBack(QPlainTextEdit& edit) {
    double longest = 0;
    for (const QTextCursor::MoveOperation to : {QTextCursor::End, QTextCursor::Start}) {
        bool moved = false;
        QTimer::singleShot(0, &edit, [&] {
            edit.moveCursor(to);
            moved = true;
        });
        longest = std::max(longest, RunUntil([&] { return moved; }).longestPause);
        longest = std::max(longest, Settle());
    }
    return longest;
}

std::string DayLogText(size_t bytes) {
    std::string text;
    text.reserve(bytes + 80);
    for (int line = 0; text.size() < bytes; ++line)
        text += "Command writing in serial port : *?VR line " + std::to_string(line) +
                " caf\xe9<-->Thu Dec 17 07:55:00 2026\r\n";
    text.resize(bytes);
    return text;
}

std::string OneLine(size_t bytes) {
    std::string line(bytes, 'x');
    for (size_t i = 0; i < line.size(); i += 7)
        line[i] = ' ';
    return line;
}

// The editor on the file, then the bare edit on the same text.
void MeasureText(const char* what, const std::string& path, bool oneLine) {
    std::printf("%s\n", what);
    {
        CTextEditor editor(nullptr, path);
        editor.show();
        const GuiRun loaded = RunUntil([&] { return !editor.IsLoading(); });
        const double shown = std::max(loaded.longestPause, Settle());
        std::printf("  editor: text whole after %.2f s, longest GUI pause until shown %.3f s, "
                    "to the end and back %.3f s (goal 0.5 s or less)\n",
                    loaded.seconds, shown, JumpToTheEndAndBack(*editor.Editor()));
        if (oneLine)
            std::printf("  editor: CPU while shown %.1f%% (goal 5%% or less)\n",
                        100 * CpuShareWhileShown(3));
    }
    {
        QPlainTextEdit bare;
        bare.setLineWrapMode(QPlainTextEdit::NoWrap);
        bare.resize(640, 480);
        bare.show();
        QElapsedTimer clock;
        clock.start();
        bare.setPlainText(QString::fromStdString(Cp1252ToUtf8(ReadText(path))));
        RunUntil([] { return true; }); // its first layout and paint
        const double blocked = clock.elapsed() / 1000.0;
        Settle();
        std::printf("  reference, bare QPlainTextEdit: GUI blocked %.2f s, to the end and back "
                    "%.3f s\n",
                    blocked, JumpToTheEndAndBack(bare));
        if (oneLine)
            std::printf("  reference: CPU while shown %.1f%%\n", 100 * CpuShareWhileShown(3));
    }
}

void MeasureCsv(const std::string& folder, ScriptedPrompts& prompts) {
    std::printf("One CSV line of many fields (time per field near constant is linear)\n");
    for (const int fields : {25000, 50000, 100000}) {
        std::string line;
        for (int i = 0; i < fields; ++i)
            line += (i ? "," : "") + std::to_string(i);
        const std::string path = folder + "/wide" + std::to_string(fields) + ".csv";
        WriteText(path, "a,b,c\r\n" + line + "\r\n");
        double viewer = 0;
        {
            CCSVEditor view;
            prompts.QueueChoice({path});
            QElapsedTimer clock;
            clock.start();
            view.OnBnClickedOpen();
            RunUntil([&] { return !view.IsReading(); });
            viewer = clock.elapsed() / 1000.0;
        }
        double bare = 0;
        {
            QTableWidget table;
            QElapsedTimer clock;
            clock.start();
            const std::vector<std::string> split = SplitCsvFields(line, ',');
            table.setColumnCount(static_cast<int>(split.size()));
            table.setRowCount(1);
            for (size_t k = 0; k < split.size(); ++k)
                table.setItem(0, static_cast<int>(k),
                              new QTableWidgetItem(QString::fromStdString(split[k])));
            bare = clock.elapsed() / 1000.0;
        }
        std::printf("  %6d fields: viewer %.3f s (%.2f us a field), reference %.3f s: %.1f times\n",
                    fields, viewer, viewer * 1e6 / fields, bare, viewer / bare);
    }
}

} // namespace

int main(int argc, char** argv) {
    StartWindowBench();
    QApplication application(argc, argv);
    const ProcessStateGuard state;
    TestFolders folders("bench-editor");
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    ScriptedPrompts prompts;
    SayTheFiguresAreOfThisRun();

    const std::string log = (folders.Root() / "Day.log").string();
    WriteText(log, DayLogText(50u << 20));
    MeasureText("A 50 MB day log", log, false);
    const std::string line = (folders.Root() / "line.txt").string();
    WriteText(line, OneLine(8u << 20));
    MeasureText("An 8 MB file of one line", line, true);
    MeasureCsv(folders.Root().string(), prompts);
    return 0;
}
