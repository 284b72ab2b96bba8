// The Terminal page at the real timing, offscreen, against a plain peer that sends numbered lines
// for 10 seconds at the byte rate of 115200 baud (8N1: 11,520 bytes a second). Every line must
// reach the output (the output empties itself at its limit, so each insertion is checked as it
// happens), and a 2 ms GUI timer records the longest gap between its ticks and their 99th
// percentile: the GUI's stalls, with how long the GUI thread ran in the longest, beside the same
// timer's gaps with the page idle.
// Then two floods at the pseudo-terminal's own speed, as a USB instrument that ignores the baud
// rate sends them: 1 MB, which the output shows whole, as the reference, and 30 MB, stopped as soon
// as it has arrived. For each: the growth of the process's memory, how long the output took, the
// bytes left out, and how long the output went on after Stop. Prints the figures beside their
// goals.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "support/PtyPeer.h"
#include "support/StallMeter.h"
#include "support/TestFolders.h"
#include "ui/measure/Terminal.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBytesPerSecond = 115200 / 10;
constexpr int kSeconds = 10;
constexpr int kLineBytes = 9; // seven digits, CR, LF
constexpr int kLines = kBytesPerSecond * kSeconds / kLineBytes;
constexpr double kStallGoalMs = 16;
constexpr auto kDeadline = std::chrono::seconds(kSeconds * 3);
constexpr int kIdleReferenceMs = 3000;
constexpr double kFloodGrowthGoalMb = 30;
constexpr double kStopGoalMs = 100;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Checks the numbers of the lines in the order the output receives them.
class LineCounter {
public:
    void Take(const QString& text) {
        for (QChar c : text) {
            if (c.isDigit()) {
                m_digits = m_digits * 10 + c.digitValue();
                m_inNumber = true;
            } else if (m_inNumber) {
                m_missing += std::max(0, m_digits - m_expected);
                m_outOfOrder += m_digits < m_expected ? 1 : 0;
                m_expected = std::max(m_expected, m_digits + 1);
                ++m_seen;
                m_digits = 0;
                m_inNumber = false;
            }
        }
    }
    int Seen() const { return m_seen; }
    int Missing() const { return m_missing + std::max(0, kLines - m_expected); }
    int OutOfOrder() const { return m_outOfOrder; }

private:
    int m_expected = 0;
    int m_digits = 0;
    bool m_inNumber = false;
    int m_seen = 0;
    int m_missing = 0;
    int m_outOfOrder = 0;
};

// Ticks the stall meter from a 2 ms timer of the GUI thread until stopped.
class StallTicker {
public:
    explicit StallTicker(StallMeter& meter) {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [&meter] { meter.Tick(); });
        meter.StartFromNow();
        m_timer.start(2);
    }
    void Stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};

// The process's resident memory, in MB.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// The highest resident memory while it lives, sampled every 2 ms on a thread of its own.
class PeakMemory {
public:
    PeakMemory() : m_peak(ResidentMb()) {
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                const double now = ResidentMb();
                double peak = m_peak.load();
                while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    double PeakMb() const { return m_peak.load(); }

private:
    std::atomic<double> m_peak;
    std::jthread m_thread;
};

// Runs the GUI until the condition holds or the deadline passes; false then.
bool RunUntil(const std::function<bool()>& done, std::chrono::seconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (done() || Clock::now() > end)
            loop.quit();
    });
    watch.start(5);
    loop.exec();
    return done();
}

struct FloodFigures {
    double arrivalSeconds = 0;     // from the first byte sent to the last one taken by the port
    double growthMb = 0;           // peak resident memory above the one before the flood
    double shownSeconds = -1;      // from the last byte's arrival to the output's end; -1: stopped
    long long leftOut = 0;         // bytes the output's lines say were left out
    double outputAfterStopMs = -1; // the output's last change after Stop; -1: not stopped
    double listenerEndMs = -1;     // from Stop until the listener had ended
    StallMeter::Gap longestStall;  // of the GUI thread, during the flood
};

// One flood of numbered lines at the peer's full speed, fed in 1 MiB pieces so that the bench
// itself holds little. With stopOnArrival the page is stopped once everything has arrived, else
// the output is followed until it shows the last line.
FloodFigures Flood(Terminal& page, PtyPeer& peer, size_t bytes, bool stopOnArrival) {
    constexpr size_t kFeed = 1 << 20;
    const int lines = static_cast<int>(bytes / kLineBytes);
    char last[16];
    std::snprintf(last, sizeof last, "%07d", (lines - 1) % 10000000);
    QString inserted;
    Clock::time_point lastChange = Clock::now();
    QTextDocument* document = page.Output()->document();
    const QObject recording;
    QObject::connect(document, &QTextDocument::contentsChange, &recording,
                     [&](int at, int, int added) {
                         lastChange = Clock::now();
                         const int end = std::min(at + added, document->characterCount() - 1);
                         QTextCursor cursor(document);
                         cursor.setPosition(at);
                         cursor.setPosition(end, QTextCursor::KeepAnchor);
                         // Only the tail matters: the last line and the lines that count drops.
                         inserted += cursor.selectedText();
                         inserted.replace(QChar::ParagraphSeparator, '\n');
                         inserted = inserted.right(1 << 16);
                     });
    static const QRegularExpression leftOut("\\[(\\d+) ");
    FloodFigures figures;
    const double before = ResidentMb();
    const PeakMemory peak;
    StallMeter meter;
    StallTicker ticker(meter);
    std::atomic<bool> arrived{false};
    const Clock::time_point start = Clock::now();
    std::jthread feeder([&] {
        char line[16];
        std::string piece;
        for (int i = 0; i < lines; ++i) {
            std::snprintf(line, sizeof line, "%07d\r\n", i % 10000000);
            piece += line;
            if (piece.size() >= kFeed || i == lines - 1) {
                peer.Send(std::exchange(piece, {}));
                peer.WaitUntilSent(60000);
            }
        }
        arrived = true;
    });
    RunUntil([&] { return arrived.load(); }, std::chrono::seconds(120));
    const Clock::time_point arrival = Clock::now();
    figures.arrivalSeconds = MsBetween(start, arrival) / 1000;
    if (stopOnArrival) {
        const Clock::time_point stop = Clock::now();
        page.OnBnClickedStop();
        RunUntil([&] { return !page.IsListening(); }, std::chrono::seconds(10));
        figures.listenerEndMs = MsBetween(stop, Clock::now());
        RunUntil([] { return false; }, std::chrono::seconds(1)); // room for a late step
        figures.outputAfterStopMs = std::max(0.0, MsBetween(stop, lastChange));
    } else {
        RunUntil([&] { return inserted.endsWith(QString(last) + "\n\n"); },
                 std::chrono::seconds(120));
        figures.shownSeconds = MsBetween(arrival, Clock::now()) / 1000;
    }
    ticker.Stop();
    figures.growthMb = peak.PeakMb() - before;
    figures.longestStall = meter.Longest();
    for (const QRegularExpressionMatch& match : leftOut.globalMatch(inserted))
        figures.leftOut += match.captured(1).toLongLong();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestFolders folders("bench-terminal");
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"ComPort", "1"}}));
    PtyPeer peer;
    ::setenv("VELMORA3_PORTS", peer.SlavePath().c_str(), 1);

    Terminal page(nullptr);
    page.show();
    if (page.PortCombo()->count() != 1) {
        std::printf("terminal bench: the peer's port is not listed\n");
        return 1;
    }
    page.PortCombo()->setCurrentIndex(0);
    page.OnBnClickedStart();
    if (!page.IsListening()) {
        std::printf("terminal bench: the terminal did not start\n");
        return 1;
    }

    LineCounter counter;
    QTextDocument* document = page.Output()->document();
    QObject::connect(document, &QTextDocument::contentsChange, [&](int at, int, int added) {
        // A first insertion counts the document's closing separator as well, which then ends the
        // last number.
        const int end = std::min(at + added, document->characterCount() - 1);
        QTextCursor cursor(document);
        cursor.setPosition(at);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        counter.Take(cursor.selectedText() + (end < at + added ? QString("\n") : QString()));
    });

    // The machine's own stalls first: the same timer with the page idle, as the reference.
    StallMeter meter;
    StallTicker ticker(meter);
    // The page's first paint is no stall of an idle page.
    QTimer::singleShot(kIdleReferenceMs / 6, [&] { meter.Clear(); });
    // A loop of its own: quitting the application would stop the page's listener.
    QEventLoop idleLoop;
    QTimer::singleShot(kIdleReferenceMs, &idleLoop, &QEventLoop::quit);
    idleLoop.exec();
    std::printf("reference, the same timer with the page idle for %d s: longest gap %.1f ms (the "
                "GUI thread running %.1f ms of it), 99th percentile %.1f ms\n",
                kIdleReferenceMs / 1000, meter.Longest().wallMs, meter.Longest().runningMs,
                meter.PercentileMs(99));
    std::fflush(stdout);

    std::string lines;
    char line[16];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(line, sizeof line, "%07d\r\n", i);
        lines += line;
    }
    const Clock::time_point start = Clock::now();
    peer.SetByteRate(kBytesPerSecond);
    peer.Send(lines);
    meter.Clear();
    meter.StartFromNow();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (counter.Seen() >= kLines || Clock::now() - start > kDeadline)
            application.quit();
    });
    watch.start(50);
    application.exec();
    const double seconds = MsBetween(start, Clock::now()) / 1000;
    ticker.Stop();
    RunUntil([&] { return !page.IsListening(); }, std::chrono::seconds(10));

    const StallMeter::Gap longest = meter.Longest();
    const bool complete = counter.Missing() == 0 && counter.OutOfOrder() == 0;
    std::printf(
        "terminal, %d numbered lines at 115200 baud's byte rate (%d s on the wire): %d shown "
        "in %.1f s, %d missing, %d out of order (goal: none missing) %s\n",
        kLines, kSeconds, counter.Seen(), seconds, counter.Missing(), counter.OutOfOrder(),
        complete ? "ok" : "LINES LOST");
    std::printf("terminal, longest GUI stall: %.1f ms (goal < %.0f ms), the GUI thread running "
                "%.1f ms of it; 99th percentile %.1f ms %s\n",
                longest.wallMs, kStallGoalMs, longest.runningMs, meter.PercentileMs(99),
                longest.wallMs < kStallGoalMs ? "ok" : "TOO LONG");
    std::printf("terminal, longest the GUI thread ran between two ticks: %.1f ms\n",
                meter.LongestRunningMs());

    // Quitting the application above closed the page, which stopped it and emptied its port list.
    const auto floodAt = [&](size_t bytes, bool stopOnArrival) {
        page.show();
        page.PortCombo()->setCurrentIndex(0);
        page.OnBnClickedStart();
        if (!page.IsListening()) {
            std::printf("terminal bench: the terminal did not start again\n");
            std::exit(1);
        }
        const FloodFigures figures = Flood(page, peer, bytes, stopOnArrival);
        if (page.IsListening()) {
            page.OnBnClickedStop();
            RunUntil([&] { return !page.IsListening(); }, std::chrono::seconds(10));
        }
        return figures;
    };
    peer.SetByteRate(0);
    const FloodFigures reference = floodAt(1000000, false);
    const FloodFigures flood = floodAt(30000000, true);
    std::printf("terminal flood at the pseudo-terminal's speed    1 MB (reference)   30 MB, "
                "stopped on arrival   goal (30 MB)\n");
    std::printf("  arrival                                     %8.2f s          %8.2f s\n",
                reference.arrivalSeconds, flood.arrivalSeconds);
    std::printf("  memory growth                               %8.1f MB         %8.1f MB        "
                "< %.0f MB %s\n",
                reference.growthMb, flood.growthMb, kFloodGrowthGoalMb,
                flood.growthMb < kFloodGrowthGoalMb ? "ok" : "TOO MUCH");
    std::printf("  output shown whole after arrival            %8.2f s          (stopped)\n",
                reference.shownSeconds);
    std::printf(
        "  bytes left out, as the output said          %8lld            %8lld (before Stop)\n",
        reference.leftOut, flood.leftOut);
    std::printf("  output still changing after Stop            (not stopped)       %8.0f ms        "
                "<= %.0f ms %s\n",
                flood.outputAfterStopMs, kStopGoalMs,
                flood.outputAfterStopMs <= kStopGoalMs ? "ok" : "TOO LATE");
    std::printf("  listener ended after Stop                   (not stopped)       %8.0f ms\n",
                flood.listenerEndMs);
    std::printf("  longest GUI stall                           %8.1f ms         %8.1f ms\n",
                reference.longestStall.wallMs, flood.longestStall.wallMs);
    std::printf("    the GUI thread running                    %8.1f ms         %8.1f ms\n",
                reference.longestStall.runningMs, flood.longestStall.runningMs);
    std::printf("(figures from a machine shared with other builds: a long gap with little running "
                "is time spent waiting for a processor)\n");
    const bool floodOk = reference.leftOut == 0 && reference.shownSeconds >= 0 &&
                         flood.growthMb < kFloodGrowthGoalMb &&
                         flood.outputAfterStopMs <= kStopGoalMs;
    return complete && longest.wallMs < kStallGoalMs && floodOk ? 0 : 1;
}
