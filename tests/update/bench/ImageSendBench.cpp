// Sends an S-record image of 20,000 data lines (or the number given as argument) to a paced
// instrument at 115200 and 230400 baud and prints lines per second, the ratio of the ideal wire
// time to the measured time, and the sending thread's CPU time as a share of the wall time.
#include "PacedInstrument.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "link/EquipmentCommands.h"
#include "link/Serial.h"
#include "update/EquipmentUpdate.h"
#include "update/ImageFiles.h"
#include "update/ProgressSteps.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDefaultDataLines = 20000;

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The same exchange without the engine: write each line, read the three handshake bytes. It shows
// what the pseudo-terminal and the pacing alone cost.
double BareExchangeRatio(int baud, const std::vector<std::string>& lines) {
    PacedInstrument instrument(baud);
    int fd = open(instrument.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
    char reply[3];
    (void)!read(fd, reply, 1); // the first XON
    auto start = std::chrono::steady_clock::now();
    for (const std::string& line : lines) {
        std::string wire = "*UP" + line + "\r";
        (void)!write(fd, wire.data(), wire.size());
        // Up to the XON that follows the ACK (idle XON bytes may come before the XOFF).
        for (bool acknowledged = false;;) {
            ssize_t count = read(fd, reply, sizeof reply);
            if (count <= 0)
                break;
            acknowledged = acknowledged || std::memchr(reply, 0x06, count) != nullptr;
            if (acknowledged && reply[count - 1] == 0x11)
                break;
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fd);
    return static_cast<double>(instrument.WireBytes()) * 10.0 / baud / wall;
}

bool RunAtBaud(int baud, const std::string& folder, const std::vector<std::string>& lines) {
    PacedInstrument instrument(baud);
    if (!instrument.IsRunning()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return false;
    }
    EquipmentIdentity identity;
    identity.name = "VARDEX-II";
    identity.port = instrument.SlavePath();
    identity.baudRate = baud;
    g_pEquipmentInfo->SetIdentity(identity);
    CEquipmentCommands().OpenPort(identity.port);
    CountImageLines("image.s19", folder);

    auto start = std::chrono::steady_clock::now();
    double cpuStart = ThreadCpuSeconds();
    int result = CEquipmentUpdate().TransmitMotorolaFile("image.s19 *UP", folder);
    double cpu = ThreadCpuSeconds() - cpuStart;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_SerialPort.Close();

    double ideal = static_cast<double>(instrument.WireBytes()) * 10.0 / baud;
    std::printf("%6d baud: result %d, %llu lines (%llu bad), %.0f lines/s, ideal %.2f s, "
                "measured %.2f s, ratio %.3f, CPU %.1f%%\n",
                baud, result, static_cast<unsigned long long>(instrument.Lines()),
                static_cast<unsigned long long>(instrument.BadRecords()),
                static_cast<double>(instrument.Lines()) / wall, ideal, wall, ideal / wall,
                100.0 * cpu / wall);
    std::printf("%6d baud: the same exchange without the engine reaches ratio %.3f\n", baud,
                BareExchangeRatio(baud, lines));
    return result == 9 && instrument.BadRecords() == 0;
}

} // namespace

// An optional argument gives another number of data lines.
int main(int argc, char** argv) {
    const int dataLines = argc > 1 ? std::atoi(argv[1]) : kDefaultDataLines;
    auto root =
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

    bool ok = RunAtBaud(115200, folder, lines) && RunAtBaud(230400, folder, lines);
    std::filesystem::remove_all(root);
    return ok ? 0 : 1;
}
