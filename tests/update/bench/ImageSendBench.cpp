// Sends an S-record image of 20,000 data lines (or the number given as argument) to a paced
// instrument at 115200 and 230400 baud, first through the update engine, then through a bare
// write/read loop on a pseudo-terminal paced the same way. A ratio is the ideal wire time over the
// measured time; the engine is judged by its share of the bare loop's ratio at the same rate, whose
// goal is 0.97 or more: the bare loop shows what the pseudo-terminal and the pacing alone allow.
// Every phase prints as it goes, a long one every 10 seconds.
#include "PacedInstrument.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "link/EquipmentCommands.h"
#include "link/Serial.h"
#include "update/EquipmentUpdate.h"
#include "update/ImageFiles.h"
#include "update/ProgressSteps.h"
#include "update/UpdateCodes.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDefaultDataLines = 20000;
constexpr double kShareGoal = 0.97;
constexpr auto kProgressEvery = std::chrono::seconds(10);

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What the image sender's result codes mean.
const char* ResultMeaning(int result) {
    switch (result) {
    case kUpdateOk:
        return "every line acknowledged";
    case kUpdateAborted:
        return "stopped";
    case kUpdateNak:
        return "the instrument answered NAK";
    case kUpdateNoXoff:
        return "no XOFF after a line";
    case kUpdateNoXon:
        return "no XON after a line";
    case kUpdateImageNotAcknowledged:
        return "a line was not acknowledged";
    case kUpdateLinkFailure:
        return "the link failed";
    default:
        return "see src/update/UpdateCodes.h";
    }
}

// Prints how many lines the instrument has taken, every 10 seconds, until it goes out of scope.
class ProgressTicker {
public:
    ProgressTicker(const PacedInstrument& instrument, size_t total)
        : m_thread([this, &instrument, total](std::stop_token stop) {
              std::mutex mutex;
              std::unique_lock lock(mutex);
              while (!m_wake.wait_for(lock, stop, kProgressEvery, [] { return false; })) {
                  if (stop.stop_requested())
                      return;
                  std::printf("    ... %llu of %zu lines\n",
                              static_cast<unsigned long long>(instrument.Lines()), total);
              }
          }) {}

private:
    std::condition_variable_any m_wake;
    std::jthread m_thread;
};

struct RateFigures {
    int baud = 0;
    double engineRatio = 0;
    double bareRatio = 0;
    bool sentWhole = false;
};

double EngineRatio(int baud, const std::string& folder, size_t lineCount, bool& sentWhole) {
    std::printf("%6d baud: sending %zu lines through the update engine\n", baud, lineCount);
    PacedInstrument instrument(baud);
    if (!instrument.IsRunning()) {
        std::printf("%6d baud: no pseudo-terminal could be opened\n", baud);
        sentWhole = false;
        return 0;
    }
    EquipmentIdentity identity;
    identity.name = "VARDEX-II";
    identity.port = instrument.SlavePath();
    identity.baudRate = baud;
    g_pEquipmentInfo->SetIdentity(identity);
    CEquipmentCommands().OpenPort(identity.port);
    CountImageLines("image.s19", folder);

    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    int result = 0;
    {
        ProgressTicker ticker(instrument, lineCount);
        result = CEquipmentUpdate().TransmitMotorolaFile("image.s19 *UP", folder);
    }
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double wall = SecondsSince(start);
    g_SerialPort.Close();

    const double ideal = static_cast<double>(instrument.WireBytes()) * 10.0 / baud;
    std::printf("%6d baud: engine: result %d (%s), %llu lines (%llu bad), %.0f lines/s, "
                "ideal %.2f s, measured %.2f s, ratio %.3f, sending thread's CPU %.1f%%\n",
                baud, result, ResultMeaning(result),
                static_cast<unsigned long long>(instrument.Lines()),
                static_cast<unsigned long long>(instrument.BadRecords()),
                static_cast<double>(instrument.Lines()) / wall, ideal, wall, ideal / wall,
                100.0 * cpu / wall);
    sentWhole = result == kUpdateOk && instrument.BadRecords() == 0;
    return ideal / wall;
}

// The same exchange without the engine: write each line, read up to the XON that follows the ACK
// (idle XON bytes may come before the XOFF).
double BareLoopRatio(int baud, const std::vector<std::string>& lines) {
    std::printf("%6d baud: sending the same lines through a bare write/read loop\n", baud);
    PacedInstrument instrument(baud);
    const int fd = open(instrument.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::printf("%6d baud: no pseudo-terminal could be opened\n", baud);
        return 0;
    }
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
    char reply[3];
    (void)!read(fd, reply, 1); // the first XON
    const Clock::time_point start = Clock::now();
    {
        ProgressTicker ticker(instrument, lines.size());
        for (const std::string& line : lines) {
            const std::string wire = "*UP" + line + "\r";
            (void)!write(fd, wire.data(), wire.size());
            for (bool acknowledged = false;;) {
                const ssize_t count = read(fd, reply, sizeof reply);
                if (count <= 0)
                    break;
                acknowledged = acknowledged || std::memchr(reply, 0x06, count) != nullptr;
                if (acknowledged && reply[count - 1] == 0x11)
                    break;
            }
        }
    }
    const double wall = SecondsSince(start);
    close(fd);
    const double ratio = static_cast<double>(instrument.WireBytes()) * 10.0 / baud / wall;
    std::printf("%6d baud: bare loop: measured %.2f s, ratio %.3f\n", baud, wall, ratio);
    return ratio;
}

RateFigures MeasureRate(int baud, const std::string& folder,
                        const std::vector<std::string>& lines) {
    RateFigures figures;
    figures.baud = baud;
    figures.engineRatio = EngineRatio(baud, folder, lines.size(), figures.sentWhole);
    figures.bareRatio = BareLoopRatio(baud, lines);
    return figures;
}

double Share(const RateFigures& figures) {
    return figures.bareRatio > 0 ? figures.engineRatio / figures.bareRatio : 0;
}

void PrintSummary(const std::vector<RateFigures>& rates) {
    std::printf("\n  baud  engine ratio  bare loop ratio  engine share (goal %.2f or more)\n",
                kShareGoal);
    for (const RateFigures& figures : rates) {
        std::printf("%6d  %12.3f  %15.3f  %12.3f  %s\n", figures.baud, figures.engineRatio,
                    figures.bareRatio, Share(figures),
                    Share(figures) >= kShareGoal ? "meets the goal" : "below the goal");
    }
}

} // namespace

// An optional argument gives another number of data lines.
int main(int argc, char** argv) {
    // Each line shows as soon as it is printed, also when the output goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int dataLines = argc > 1 ? std::atoi(argv[1]) : kDefaultDataLines;
    std::printf("Preparing an S-record image of %d data lines\n", dataLines);
    const auto root =
        std::filesystem::temp_directory_path() / ("velmora3-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "package");
    g_strUserFolder = root.string();
    const std::string folder = (root / "package").string() + "/";
    const std::string image = MotorolaImage(dataLines);
    std::ofstream(folder + "image.s19", std::ios::binary) << image;
    std::vector<std::string> lines;
    std::istringstream stream(image);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line.substr(0, line.find('\r')));
    g_strActionWord.Set("ManualUpdate");
    g_bTransferRunning = true;

    std::vector<RateFigures> rates;
    bool sentWhole = true;
    for (const int baud : {115200, 230400}) {
        rates.push_back(MeasureRate(baud, folder, lines));
        sentWhole = sentWhole && rates.back().sentWhole;
        if (!sentWhole)
            break;
    }
    std::filesystem::remove_all(root);
    PrintSummary(rates);
    std::printf("Exit status %d: %s\n", sentWhole ? 0 : 1,
                sentWhole ? "the engine sent every line at every rate and the instrument found no "
                            "bad record (the shares are measurements; they fail nothing)"
                          : "the engine did not send the whole image at that rate (see its "
                            "result above)");
    return sentWhole ? 0 : 1;
}
