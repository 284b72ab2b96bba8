// Not a test: 2 MiB (or the KiB given as argument) from the PC to an instrument and back at 230400
// baud, through the resource roads, against an instrument that paces its line like a real one.
// Each figure is the ideal wire time (bytes both ways x 10 / baud) over the measured time of the
// whole road, pre-transfer check and the instrument's pauses included, and the CPU share of the
// thread that runs the road. Goals: 0.8 with 50-byte blocks, 0.9 with 10240-byte blocks and for
// the receive, CPU at most 10%.
#include "PacedResourceInstrument.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "link/JobExecution.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "resources/EquipmentToPcJob.h"
#include "resources/PcToEquipmentJob.h"
#include "resources/ResourceLink.h"
#include "resources/ResourceStore.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/SimProfiles.h"
#include "support/TestFolders.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kBaud = 230400;
constexpr int kDefaultKiB = 2048;
constexpr double kCpuGoalPercent = 10;
constexpr auto kProgressEvery = std::chrono::seconds(10);

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a long road can't distort the
// result.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// RUSAGE_THREAD counts the calling thread alone, so the pacing instrument and the progress ticker,
// which run on threads of their own, don't add to the road's share. User and system time are
// summed, because serial reads and writes spend much of theirs in the kernel.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Pads to eight upper-case hex digits, the length field of the block headers: 2097152 gives
// "00200000". The width is a minimum, so the value has to stay below 4 GiB to keep the field at
// eight.
std::string Hex8(size_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08zX", value);
    return text;
}

std::string RandomBytes(size_t count) {
    // The seed is fixed and the standard defines this generator's sequence, so each run moves the
    // same bytes and the figures of two runs can be compared.
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    // Any byte value can come up, the codes of XON, XOFF, ACK and NAK among them, so the data also
    // shows whether a road passes such bytes through unchanged.
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The window's view without a window: the roads' reports cost nothing here.
class SilentView : public IResourceView {
public:
    void ShowPaneItems(ResourcePane, const std::vector<PaneItem>&) override {}
    void AddPaneItem(ResourcePane, const PaneItem&) override {}
    void RemovePaneItem(ResourcePane, const std::string&) override {}
    void DeselectAll(ResourcePane) override {}
    void ShowFirstItem(ResourcePane) override {}
    void ShowPaneRoot(ResourcePane) override {}
    void SetPathLabel(ResourcePane, const std::string&) override {}
    void SetMessage(const std::string&) override {}
    void SetMessageVisible(bool) override {}
    void SetStatus(const std::string&) override {}
    void SetProgressRange(int) override {}
    void SetProgress(int) override {}
    void SetTransferControlsEnabled(bool) override {}
    void SetExitEnabled(bool) override {}
    void SetWindowEnabled(bool) override {}
    void SetBlinking(bool) override {}
    // Answers at once with a fixed choice, so a road that asks doesn't stop to wait for a person.
    FileAttribute ChooseFileAttribute() override { return FileAttribute::ReadWrite; }
    void RefreshPc(const std::string&, const std::string&, const std::string&,
                   const std::string&) override {}
    void SetMainStatusText(const std::string&) override {}
};

// Prints the instrument's wire count every 10 seconds until it goes out of scope.
class ProgressTicker {
public:
    // Keeps a reference to the instrument, which therefore has to outlive the ticker. The mutex is
    // local because it protects no data; the timed wait just needs a lock to work with.
    explicit ProgressTicker(const PacedResourceInstrument& instrument)
        : m_thread([this, &instrument](std::stop_token stop) {
              std::mutex mutex;
              std::unique_lock lock(mutex);
              // The predicate is constantly false, so the wait ends on a timeout or a stop request
              // and returns false either way. The check inside the loop tells the two apart.
              // Passing the stop token lets the destructor wake the thread immediately instead of
              // after up to ten seconds, which would otherwise be added to the measured time.
              while (!m_wake.wait_for(lock, stop, kProgressEvery, [] { return false; })) {
                  if (stop.stop_requested())
                      return;
                  std::printf("    ... %llu bytes on the wire\n",
                              static_cast<unsigned long long>(instrument.WireBytes()));
              }
          }) {}

private:
    // Has to stay declared before the thread: it is then constructed before the thread starts
    // waiting on it, and destroyed after the jthread has requested the stop and joined.
    std::condition_variable_any m_wake;
    std::jthread m_thread;
};

// Reads averages that start at the last ResetCounters(), so it has to be called after a run and
// before the next reset.
void PrintWhereTheTimeWent(const PacedResourceInstrument& instrument) {
    std::printf("    the instrument's replies left %.3f ms late on average (the machine's wake-up "
                "delay); the host sent its next bytes %.3f ms after a reply on average\n",
                instrument.MeanLateMs(), instrument.MeanHostTurnMs());
}

// Created with road and goal alone; Measure fills in the ratio and the CPU share, the send or
// receive function sets whole, and main adds the bare ratio at the end.
struct Figure {
    const char* road;
    double goal;
    double ratio = 0;
    double cpuPercent = 0;
    bool whole = false;
    double bareRatio = 0; // the same exchange without the program
};

// The reference: the same exchange through a raw port without the program, showing what the
// pseudo-terminal, the pacing and the machine's load allow.
class BarePort {
public:
    // Raw mode matters here: with the terminal's usual settings the driver could echo input,
    // translate carriage returns or swallow XON and XOFF as flow control, and the handshake bytes
    // would not reach the reads below. O_NOCTTY keeps the pseudo-terminal from becoming the
    // bench's controlling terminal.
    explicit BarePort(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY)) {
        termios settings{};
        tcgetattr(m_fd, &settings);
        cfmakeraw(&settings);
        tcsetattr(m_fd, TCSANOW, &settings);
        // Drops what piled up before raw mode was set, such as idle XONs.
        tcflush(m_fd, TCIOFLUSH);
    }
    ~BarePort() { close(m_fd); }
    BarePort(const BarePort&) = delete;
    BarePort& operator=(const BarePort&) = delete;

    // A single write may take just part of a large block, so it goes on from where the last one
    // ended. An error ends it without a report.
    void Write(const std::string& bytes) const {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t count = write(m_fd, bytes.data() + done, bytes.size() - done);
            if (count <= 0)
                return;
            done += static_cast<size_t>(count);
        }
    }
    // Reads up to the XON that follows an ACK (idle XON bytes may come first); false on NAK.
    bool ReadReply() const {
        char byte = 0;
        bool acknowledged = false;
        while (read(m_fd, &byte, 1) == 1) {
            if (byte == 0x15)
                return false;
            // An XON counts only once the ACK has been seen: in XON, XOFF, ACK, XON the first one
            // is skipped as an idle offer and the last one ends the reply.
            acknowledged = acknowledged || byte == 0x06;
            if (acknowledged && byte == 0x11)
                return true;
        }
        // Reached when the read fails or the line ends, so false means either a NAK or a lost
        // port.
        return false;
    }
    void ReadXon() const {
        char byte = 0;
        while (read(m_fd, &byte, 1) == 1 && byte != 0x11) {
        }
    }
    // The result has the requested length even if the line ends early; the bytes that never came
    // stay zero.
    std::string ReadCount(size_t count) const {
        std::string bytes(count, '\0');
        for (size_t done = 0; done < count;) {
            const ssize_t got = read(m_fd, bytes.data() + done, count - done);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        return bytes;
    }

private:
    int m_fd;
};

double BareRatio(PacedResourceInstrument& instrument, const std::function<void(BarePort&)>& run) {
    BarePort port(instrument.SlavePath());
    // An idle XON shows that the instrument is ready for a command. It is read before the reset
    // and the start time, so the wait for it doesn't enter the ratio.
    port.ReadXon();
    instrument.ResetCounters();
    const Clock::time_point start = Clock::now();
    run(port);
    const double wall = SecondsSince(start);
    // A byte costs 10 bit times, so 230400 baud carries 23040 bytes a second, and 2 MiB alone
    // needs about 91 s in one direction.
    const double ratio = static_cast<double>(instrument.WireBytes()) * 10.0 / kBaud / wall;
    std::printf("    bare loop: %llu bytes on the wire, measured %.2f s, ratio %.3f\n",
                static_cast<unsigned long long>(instrument.WireBytes()), wall, ratio);
    PrintWhereTheTimeWent(instrument);
    return ratio;
}

void BareSend(BarePort& port, const std::string& header, const std::string& bytes,
              uint32_t blockSize) {
    port.Write(header + "\r");
    port.ReadReply();
    // One byte longer than the data, for the checksum.
    std::string block(blockSize + 1, '\0');
    for (size_t offset = 0; offset < bytes.size(); offset += blockSize) {
        // The last block can be short: 2097152 bytes in blocks of 50 leave 2 for the end. The
        // checksum then covers those 2 and follows them directly, while the block still goes out
        // at its full 51 bytes, the rest being left over from the block before.
        const size_t count = std::min<size_t>(blockSize, bytes.size() - offset);
        block.replace(0, count, bytes, offset, count);
        block[count] = static_cast<char>(
            ResourceBlockChecksum(reinterpret_cast<const unsigned char*>(block.data()), count));
        port.Write(block);
        // Waiting for each reply keeps one block under way at a time, so the pause between blocks
        // is part of the bare figure too.
        port.ReadReply();
    }
}

// Counts bytes instead of parsing them: after the two handshake bytes it expects the content plus
// 15 bytes of framing. The count has to match what the instrument sends, since the read would
// otherwise wait for bytes that don't come.
void BareReceive(BarePort& port, const std::string& command, size_t contentBytes) {
    port.Write(command + "\r");
    port.ReadCount(2); // XOFF, ACK
    port.ReadCount(3 + 8 + contentBytes + 4);
}

// Sets the global identity. It has to run before ModelFolderForFamily() and before the job is
// built, as neither is handed the profile or the port.
void UseIdentity(const SimProfile& profile, const std::string& port) {
    EquipmentIdentity identity;
    identity.name = profile.name;
    identity.port = port;
    identity.baudRate = kBaud;
    identity.commandType = profile.commandType;
    identity.familyId = profile.familyId;
    identity.version = profile.version;
    identity.productNumber = profile.productNumber;
    g_pEquipmentInfo->SetIdentity(identity);
}

// Built anew for each job, so no view or activity is shared between two roads.
ResourceJobContext Context() {
    return {std::make_shared<SilentView>(),
            std::make_shared<ResourceActivity>(),
            [](const std::string&, const std::string&, const std::string&) {
                return std::string("NOTAVAILABLE");
            },
            {}};
}

// Runs the road on this thread and measures it against the wire bytes it caused.
void Measure(Figure& figure, PacedResourceInstrument& instrument, Job& job) {
    std::printf("%s: running\n", figure.road);
    // The reset comes right before the start time, so the wire bytes read afterwards belong to
    // this road alone.
    instrument.ResetCounters();
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    {
        ProgressTicker ticker(instrument);
        // Runs the job on the calling thread, which the CPU figure depends on. The inner scope
        // joins the ticker before the end times are taken, so its output doesn't mix with the
        // result lines.
        ExecuteJob(job, std::stop_token{}, SilentProgress());
    }
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double wall = SecondsSince(start);
    // For example, 2304000 bytes on the wire are 100 s ideal; measured at 125 s that is a ratio of
    // 0.8, and 5 s of CPU time in it are 4%.
    const double ideal = static_cast<double>(instrument.WireBytes()) * 10.0 / kBaud;
    figure.ratio = ideal / wall;
    figure.cpuPercent = 100.0 * cpu / wall;
    std::printf("%s: %llu bytes on the wire, ideal %.2f s, measured %.2f s, ratio %.3f "
                "(goal %.1f), road thread's CPU %.1f%%\n",
                figure.road, static_cast<unsigned long long>(instrument.WireBytes()), ideal, wall,
                figure.ratio, figure.goal, figure.cpuPercent);
    PrintWhereTheTimeWent(instrument);
}

// Puts the file into the PC's store for the profile's model, then has the job send it from there.
// The content that arrived is compared in main, which knows the folder code and the name it is
// kept under.
Figure SendFile(PacedResourceInstrument& instrument, const SimProfile& profile,
                const std::string& kind, const std::string& name, const std::string& bytes,
                const char* road, double goal) {
    Figure figure{road, goal};
    UseIdentity(profile, instrument.SlavePath());
    const std::string model = ModelFolderForFamily();
    WriteText(StoreResourceFolder() + "/" + model + "/" + kind + "/" + name, bytes);
    PcToEquipmentJob job(Context(),
                         {model, kind, StoreResourceFolder() + "/" + model + "/" + kind, {name}});
    const uint64_t badBefore = instrument.BadBlocks();
    Measure(figure, instrument, job);
    // A successful job isn't enough: the instrument's count of bad blocks also has to stand where
    // it stood before the road.
    figure.whole = job.Succeeded() && instrument.BadBlocks() == badBefore;
    return figure;
}

// Fetches the file that the first send left in the instrument under folder 0A, so it has to run
// after that send and with the same bytes.
Figure ReceiveFile(PacedResourceInstrument& instrument, const std::string& bytes) {
    Figure figure{"receive, frame of the whole file", 0.9};
    UseIdentity(VardexIIProfile(), instrument.SlavePath());
    const std::string local = StoreResourceFolder() + "/VARDEX-II/Datalogger/BIG.dl";
    // Without this, a copy already in the folder could pass the comparison below although nothing
    // was received.
    std::filesystem::remove(local);
    PaneItem item{"BIG", PaneIcon::File, "0A", 0, bytes.size()};
    EquipmentToPcJob job(Context(), "Datalogger", {item});
    Measure(figure, instrument, job);
    figure.whole = job.Succeeded() && std::filesystem::exists(local) && ReadText(local) == bytes;
    return figure;
}

} // namespace

int main(int argc, char** argv) {
    // Line buffering makes the progress lines appear as they are printed, even when the output
    // goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Declared first and so destroyed last, after the folders, the prompts and the instrument.
    const ProcessStateGuard state;
    TestFolders folders("bench-resources");
    ScriptedPrompts prompts;
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    SetLinkTiming(LinkTiming{}); // the instrument's own timing, unscaled
    WriteText(g_strUserFolder + "/Resource.xml",
              ConfigText("Resource", {{"1", "Binary"}, {"2", g_strUserFolder}}));
    WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"ComPort", "0"}}));
    EnsureResourceFolders();

    const size_t kib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : kDefaultKiB;
    const std::string bytes = RandomBytes(kib * 1024);
    std::printf("%zu KiB each way at %d baud; the machine may be loaded by other work, which "
                "lowers the ratios and raises the CPU shares\n",
                kib, kBaud);
    PacedResourceInstrument instrument(kBaud);
    if (!instrument.IsRunning()) {
        std::printf("no pseudo-terminal could be opened\n");
        return 1;
    }
    std::vector<Figure> figures;
    figures.push_back(SendFile(instrument, VardexIIProfile(), "Datalogger", "BIG.dl", bytes,
                               "send, 50-byte blocks", 0.8));
    // The instrument keeps the datalogger file without its extension, while the picture further
    // down is looked up in upper case with it.
    figures.back().whole = figures.back().whole && instrument.FileContent("0A", "BIG") == bytes;
    figures.push_back(SendFile(instrument, VardexHDProfile(), "PrintScreen", "BIG.bmp", bytes,
                               "send, 10240-byte blocks", 0.9));
    figures.back().whole = figures.back().whole && instrument.FileContent("18", "BIG.BMP") == bytes;
    figures.push_back(ReceiveFile(instrument, bytes));
    // The bare loops open the same pseudo-terminal; a port still open here could take replies
    // meant for them.
    g_SerialPort.Close();

    const std::string length = Hex8(bytes.size());
    std::printf("%s: the same blocks through a bare write/read loop\n", figures[0].road);
    figures[0].bareRatio = BareRatio(instrument, [&](BarePort& port) {
        // After the length come the block size in hex and the folder code: "32" is 50, "0A" the
        // datalogger folder. The size has to agree with the last argument.
        BareSend(port, "*FL" + length + "320ABARE", bytes, 50);
    });
    std::printf("%s: the same blocks through a bare write/read loop\n", figures[1].road);
    figures[1].bareRatio = BareRatio(instrument, [&](BarePort& port) {
        // Here the block size takes four hex digits, "2800" for 10240, and a full path follows.
        BareSend(port, "*LR" + length + "2800/USR/VAR/TMP/BARE.BMP", bytes, 10240);
    });
    std::printf("%s: the same frame through a bare read loop\n", figures[2].road);
    // Asks for the file BARE that the first bare loop stored, so the order of these loops matters.
    figures[2].bareRatio = BareRatio(
        instrument, [&](BarePort& port) { BareReceive(port, "*?FL0ABARE", bytes.size()); });

    bool whole = true;
    std::printf("\n%-34s %7s %6s %10s %8s  %s\n", "road", "ratio", "goal", "bare loop", "CPU",
                "judgement");
    for (const Figure& figure : figures) {
        // Missing a goal only changes the printed judgement, as a loaded machine can cause it. The
        // exit code depends on whether the files arrived whole.
        const bool met = figure.ratio >= figure.goal && figure.cpuPercent <= kCpuGoalPercent;
        std::printf("%-34s %7.3f %6.1f %10.3f %7.1f%%  %s%s\n", figure.road, figure.ratio,
                    figure.goal, figure.bareRatio, figure.cpuPercent,
                    met ? "meets the goals" : "below a goal",
                    figure.whole ? "" : ", FILE NOT MOVED WHOLE");
        whole = whole && figure.whole;
    }
    return whole ? 0 : 1;
}
