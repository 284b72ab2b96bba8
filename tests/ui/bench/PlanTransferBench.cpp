// Not a test. Two measurements of the plan page's heavy paths, each beside its reference:
// 1. Send all of a full store (255 plans of a 28-byte header and 32 channels of 81 bytes) through
//    the page's send job to an instrument paced like a serial line, at 115200 and 230400 baud:
//    ideal wire time (bytes both ways x 10 / baud) over the measured time (goal 0.8 or more at
//    115200), the share of the time spent between plans (temporary file, reopening the port,
//    waiting for XON) and the sending thread's CPU (goal 10% or less).
// 2. Save and load of a largest .CAN (65,535 channels) against a raw write and read of the same
//    bytes through the same file calls (goal 50 times or less).
// Every phase prints as it goes.
#include "LargestPlan.h"
#include "PacedPlanInstrument.h"
#include "WindowBench.h"

#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/ReplaceFile.h"
#include "link/EquipmentId.h"
#include "link/JobExecution.h"
#include "link/Serial.h"
#include "plans/PlanStore.h"
#include "support/ProcessState.h"
#include "support/TestFolders.h"
#include "ui/advanced/PlanSendJob.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPlans = kMaxPlans;
constexpr int kChannelsPerPlan = 32;
constexpr int kLargestPlan = 65535;
constexpr double kRatioGoal = 0.8;
constexpr double kCpuGoal = 0.10;
constexpr double kFileGoal = 50.0;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A plan of `channels` channels, 10 kHz apart from 45 MHz, in frequency order, with the largest
// records a plan can have.
void FillPlan(PlanStore& store, int row, int channels) {
    store.Record(row) = LargestPlanRecord(RisingKhz(channels));
}

void Identify(const std::string& port, int baud) {
    EquipmentIdentity identity;
    identity.name = "VARDEX-II";
    identity.version = "1.00";
    identity.port = port;
    identity.baudRate = baud;
    identity.commandType = 1;
    g_pEquipmentInfo->SetIdentity(identity);
    ParseEquipmentId("20.0FFFC003.1A");
}

struct SendFigures {
    int baud = 0;
    double ratio = 0;
    double gapShare = 0;
    double cpu = 0;
    bool whole = false;
};

SendFigures SendFullStore(const PlanStore& store, int baud) {
    SendFigures figures{baud};
    std::printf("%6d baud: sending %d plans through the page's send job\n", baud, kPlans);
    PacedPlanInstrument instrument(baud);
    if (!instrument.IsRunning()) {
        std::printf("%6d baud: no pseudo-terminal could be opened\n", baud);
        return figures;
    }
    Identify(instrument.SlavePath(), baud);
    std::vector<PlanToSend> plans;
    for (int row = 0; row < kPlans; ++row)
        plans.push_back({row, "PLAN" + std::to_string(row), "TER", "MOD"});
    PlanSendJob job(store, std::move(plans));

    std::jthread ticker([&instrument](std::stop_token stop) {
        for (Clock::time_point next = Clock::now() + std::chrono::seconds(10);
             !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::milliseconds(50)))
            if (Clock::now() >= next) {
                std::printf("    ... %llu of %d plans\n",
                            static_cast<unsigned long long>(instrument.PlansComplete()), kPlans);
                next += std::chrono::seconds(10);
            }
    });
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    ExecuteJob(job, {}, SilentProgress());
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double wall = SecondsSince(start);
    ticker.request_stop();
    g_SerialPort.Close();

    const double ideal = static_cast<double>(instrument.WireBytes()) * 10.0 / baud;
    const double gap = std::chrono::duration<double>(instrument.GapBetweenPlans()).count();
    figures.ratio = ideal / wall;
    figures.gapShare = gap / wall;
    figures.cpu = cpu / wall;
    figures.whole = job.sent && instrument.PlansComplete() == kPlans && instrument.BadBlocks() == 0;
    std::printf("%6d baud: %s, %llu plans whole, %llu bad blocks, %llu idle XONs; ideal %.2f s, "
                "measured %.2f s, ratio %.3f (goal %.2f at 115200), between plans %.2f s (%.1f%%), "
                "sending thread's CPU %.1f%% (goal %.0f%% or less)\n",
                baud, job.sent ? "sent" : "NOT sent",
                static_cast<unsigned long long>(instrument.PlansComplete()),
                static_cast<unsigned long long>(instrument.BadBlocks()),
                static_cast<unsigned long long>(instrument.IdleXons()), ideal, wall, figures.ratio,
                kRatioGoal, gap, 100 * figures.gapShare, 100 * figures.cpu, 100 * kCpuGoal);
    return figures;
}

// The loader's own calls: one open, one size check, one read.
std::string RawRead(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0)
            ::close(fd);
        return bytes;
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return bytes;
}

// The best of five runs: the machine is shared, and the best run shows the code, not the load.
template <class Work> double BestOfFive(Work work) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

bool MeasureFiles(const std::string& folder) {
    std::printf("Largest plan: %d channels\n", kLargestPlan);
    auto store = std::make_unique<PlanStore>();
    FillPlan(*store, store->NewPlan(), kLargestPlan);
    const std::string path = folder + "/LARGEST.CAN";
    const std::string rawPath = folder + "/RAW.CAN";
    const std::string bytes = *store->BuildPlanImage(0, false);
    std::printf("  image of %zu bytes\n", bytes.size());

    bool saved = true;
    const double save = BestOfFive([&] { saved = saved && store->SavePlanFileTo(0, path); });
    const double rawSave = BestOfFive([&] { (void)ReplaceFileContents(rawPath, bytes); });
    bool loaded = true;
    const double load = BestOfFive([&] {
        auto target = std::make_unique<PlanStore>();
        loaded = loaded && target->LoadPlanFile(path, 0) &&
                 target->Record(0).ChannelCount() == kLargestPlan;
    });
    size_t rawBytes = 0;
    const double rawLoad = BestOfFive([&] { rawBytes = RawRead(rawPath).size(); });
    std::printf("  save %.3f s against a raw write %.4f s: %.1f times (goal %.0f or less)\n", save,
                rawSave, save / rawSave, kFileGoal);
    std::printf("  load %.3f s against a raw read %.4f s: %.1f times (goal %.0f or less)\n", load,
                rawLoad, load / rawLoad, kFileGoal);
    return saved && loaded && rawBytes == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    StartWindowBench();
    QApplication application(argc, argv);
    const ProcessStateGuard state;
    TestFolders folders("bench-plans");
    g_strUserFolder = folders.Root().string();
    std::filesystem::create_directories(folders.Root() / "BrantixFile/TEMP");
    SayTheFiguresAreOfThisRun();

    auto store = std::make_unique<PlanStore>();
    for (int row = 0; row < kPlans; ++row)
        FillPlan(*store, store->NewPlan(), kChannelsPerPlan);
    Identify("/dev/null", 115200);
    const std::optional<std::string> sent = store->BuildPlanImage(0, true);
    std::printf("Full store: %d plans of %zu bytes (as sent: %zu bytes)\n", kPlans,
                store->BuildPlanImage(0, false)->size(), sent ? sent->size() : 0);
    std::vector<SendFigures> rates;
    for (const int baud : {115200, 230400})
        rates.push_back(SendFullStore(*store, baud));

    const bool files = MeasureFiles(folders.Root().string());

    std::printf("\n  baud  ratio  between plans  CPU\n");
    bool whole = files;
    for (const SendFigures& figures : rates) {
        std::printf("%6d  %5.3f  %12.1f%%  %4.1f%%\n", figures.baud, figures.ratio,
                    100 * figures.gapShare, 100 * figures.cpu);
        whole = whole && figures.whole;
    }
    std::printf("Exit status %d: %s\n", whole ? 0 : 1,
                whole ? "every plan reached the instrument whole and the files were written and "
                        "read back (the ratios are measurements; they fail nothing)"
                      : "a plan did not arrive whole, or a file was not written or read");
    return whole ? 0 : 1;
}
