// The Terminal page at the real timing, offscreen, against a plain peer that sends numbered lines
// for 10 seconds at the byte rate of 115200 baud (8N1: 11,520 bytes a second). Every line must
// reach the output (the output empties itself at its limit, so each insertion is checked as it
// happens), and a 2 ms GUI timer records the longest gap between its ticks and their 99th
// percentile: the GUI's stalls, with how long the GUI thread ran in the longest, beside the same
// timer's gaps with the page idle. Prints the figures beside their goals.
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
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBytesPerSecond = 115200 / 10;
constexpr int kSeconds = 10;
constexpr int kLineBytes = 9; // seven digits, CR, LF
constexpr int kLines = kBytesPerSecond * kSeconds / kLineBytes;
constexpr double kStallGoalMs = 16;
constexpr auto kDeadline = std::chrono::seconds(kSeconds * 3);
constexpr int kIdleReferenceMs = 3000;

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
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { meter.Tick(); });
    meter.StartFromNow();
    ticker.start(2);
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
    ticker.stop();
    page.OnBnClickedStop();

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
    std::printf("(figures from a machine shared with other builds: a long gap with little running "
                "is time spent waiting for a processor)\n");
    return complete && longest.wallMs < kStallGoalMs ? 0 : 1;
}
