// The Monitor at the instrument's real timing against velmora3-sim in a process of its own: ten
// runs, one per panel kind (Start, identification, five seconds live, Stop). A 2 ms timer on the
// GUI thread records the gaps between its ticks while a panel is live; the longest gap (with how
// long the GUI thread ran in it) and the 99th percentile are the GUI's stalls, beside the same
// timer's gaps with the page idle. Prints the figures beside their goals.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/UserPrompts.h"
#include "support/StallMeter.h"
#include "ui/measure/MeasurementPanel.h"
#include "ui/measure/Monitor.h"
#include "ui/widgets/ThemeButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kRuns = 10;
constexpr int kLiveMs = 5000;
constexpr int kTickMs = 2;
constexpr int kIdleReferenceMs = 3000;

class CountingPrompts : public IUserPrompts {
public:
    // Answering at once with the declining choice keeps the unattended run from blocking on a
    // modal box. The text goes to stderr, apart from the figures on stdout, and a nonzero count
    // makes main return 1.
    BoxAnswer ShowMessage(const std::string& text, const std::string&, BoxKind,
                          BoxButtons buttons) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        ++boxes;
        return DeclinedAnswer(buttons);
    }
    int boxes = 0;
};

// Runs the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    // The condition and the deadline are looked at once per 10 ms poll, so a wait can overrun its
    // limit by about one poll. A condition that returns false makes this a plain pause during
    // which timers and link events keep being served.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (condition() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    // Asking once more lets a condition that came true at the deadline still count as success.
    return condition();
}

// User plus system time of all threads in this process. The simulator is a child process, so
// RUSAGE_SELF leaves its work out of the figure.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Client.xml is copied from the template so that the source tree's own copy is not used as user
// data. Without overwrite_existing, copy_file would throw on the second run, when the file is
// already there.
void PointFoldersAtTemporaryOnes() {
    const auto data = std::filesystem::temp_directory_path() / "velmora3-monitor-bench";
    std::filesystem::create_directories(data);
    g_strUserFolder = data.string();
    std::filesystem::copy_file(std::string(VELMORA3_SOURCE_DIR) + "/data/template/Client.xml",
                               data / "Client.xml",
                               std::filesystem::copy_options::overwrite_existing);
    g_strProgramFolder = std::string(VELMORA3_SOURCE_DIR) + "/data/program";
}

void SetRecord(const std::string& port) {
    EquipmentIdentity identity;
    identity.name = "TV-VARDEX-II";
    identity.version = "3.10";
    identity.port = port;
    identity.commandType = 1;
    identity.modelId = 1;
    identity.familyId = 20;
    identity.baudRate = 115200;
    g_pEquipmentInfo->SetIdentity(identity);
}

} // namespace

int main(int argc, char** argv) {
    // The platform has to be chosen before QApplication is constructed, because that is when Qt
    // reads the variable. A value already set by the caller wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // On Unix, QApplication takes over the user's locale, so the C number format is restored after
    // it. Under a comma locale, text such as 474.25 would otherwise be parsed and printed
    // differently by the C functions.
    std::setlocale(LC_NUMERIC, "C");
    PointFoldersAtTemporaryOnes();
    CountingPrompts prompts;
    SetPrompts(&prompts);

    QProcess simulator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELMORA3_SIM_MONITOR_STEP", "1");
    simulator.setProcessEnvironment(environment);
    simulator.start(VELMORA3_SIM, {"VARDEX-II"});
    // The simulator's first output line is the port it serves, so nothing can be set up until that
    // line has arrived.
    if (!simulator.waitForReadyRead(5000)) {
        std::fprintf(stderr, "velmora3-sim did not start\n");
        return 1;
    }
    SetRecord(simulator.readLine().trimmed().toStdString());

    Monitor page(nullptr);
    page.resize(774, 400);
    page.show();
    // The machine's own stalls first: the same timer with the page idle, as the reference.
    StallMeter idle;
    StallMeter meter;
    bool live = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // One timer feeds both meters and the live flag picks which, so the idle and live figures
    // carry the same timer error.
    QObject::connect(&ticker, &QTimer::timeout, [&] { (live ? meter : idle).Tick(); });
    idle.StartFromNow();
    ticker.start(kTickMs);
    // Lets the page settle for 3000 / 6 = 500 ms before the reference is cleared and measured.
    WaitFor([] { return false; }, kIdleReferenceMs / 6);
    idle.Clear(); // the page's first paint is no stall of an idle page
    const double idleCpuStart = CpuSeconds();
    WaitFor([] { return false; }, kIdleReferenceMs);
    const double idleCpu = CpuSeconds() - idleCpuStart;
    std::printf("reference, the same timer with the page idle for %d s: longest gap %.1f ms (the "
                "GUI thread running %.1f ms of it), 99th percentile %.1f ms; CPU %.2f%% (the "
                "measuring timer's own share)\n",
                kIdleReferenceMs / 1000, idle.Longest().wallMs, idle.Longest().runningMs,
                idle.PercentileMs(99), 100 * idleCpu * 1000 / kIdleReferenceMs);
    std::fflush(stdout);

    QElapsedTimer wall;
    wall.start();
    const double cpuStart = CpuSeconds();
    long long cycles = 0;
    int opened = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Nine runs use 474.25 and the last one 1100, so the final panel is opened at a different
        // frequency.
        page.findChild<QLineEdit*>("MonitorFrequency")
            ->setText(run == kRuns - 1 ? "1100" : "474.25");
        page.findChild<ThemeButton*>("MonitorStart")->click();
        // Allows 30 s for identification to end in a panel. A run that fails is stopped and
        // skipped, which leaves opened below kRuns and so makes the exit status 1.
        if (!WaitFor([&] { return page.Panel() != nullptr; }, 30000)) {
            std::fprintf(stderr, "run %d: no panel\n", run + 1);
            page.findChild<ThemeButton*>("MonitorStop")->click();
            continue;
        }
        ++opened;
        std::printf("run %2d: %s\n", run + 1, page.Panel()->objectName().toUtf8().constData());
        std::fflush(stdout);
        // The meter restarts before live is set, otherwise the time spent opening the panel would
        // count as the first live gap.
        meter.StartFromNow();
        live = true;
        WaitFor([] { return false; }, kLiveMs);
        live = false;
        idle.StartFromNow();
        // The cycle count is read while the panel is still up, before Stop is clicked.
        cycles += page.Panel()->Cycles();
        page.findChild<ThemeButton*>("MonitorStop")->click();
        WaitFor([] { return false; }, 200);
    }
    const double wallSeconds = wall.elapsed() / 1000.0;
    // This span covers the whole loop, including identification and the pauses after Stop, and not
    // just the live seconds.
    const double cpu = CpuSeconds() - cpuStart;
    simulator.terminate();
    simulator.waitForFinished(3000);

    const StallMeter::Gap longest = meter.Longest();
    std::printf("panels opened: %d of %d, boxes: %d\n", opened, kRuns, prompts.boxes);
    std::printf("longest GUI stall while live: %.1f ms (goal < 16 ms), the GUI thread running %.1f "
                "ms of it; 99th percentile %.1f ms\n",
                longest.wallMs, longest.runningMs, meter.PercentileMs(99));
    std::printf("longest the GUI thread ran between two ticks while live: %.1f ms\n",
                meter.LongestRunningMs());
    std::printf("CPU over wall time: %.2f%% (goal <= 5%%), %.1f s of %.1f s\n",
                100 * cpu / wallSeconds, cpu, wallSeconds);
    // Ten opened panels give 10 * 5000 / 1000 = 50 s of live time to divide by. With none opened
    // the rate is printed as 0, which avoids a division by zero.
    std::printf("cycles per second while live: %.2f\n",
                opened ? cycles / (opened * kLiveMs / 1000.0) : 0.0);
    std::printf("(figures from a machine shared with other builds: a long gap with little running "
                "is time spent waiting for a processor)\n");
    SetPrompts(nullptr);
    // The status reflects opened panels and boxes alone. A missed stall or CPU goal shows in the
    // printed figures but does not fail the run.
    return opened == kRuns && prompts.boxes == 0 ? 0 : 1;
}
