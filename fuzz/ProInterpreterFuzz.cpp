// The script interpreter on any script, against a link that answers from the input: the script,
// a NUL byte, then the link's answers, one per line, used in turn. A run never crashes, ends in a
// known code and stops within its time when the script loops or waits.
#include "FuzzInput.h"
#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "link/LinkTiming.h"
#include "update/ProInterpreter.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace {

// A looping or waiting script is cut off after this long.
constexpr auto kRunTime = std::chrono::milliseconds(100);

class AnsweringLink : public IUpdateLink {
public:
    explicit AnsweringLink(const std::string& answers) : m_answers(FuzzLines(answers)) {}

    std::string SendCommand(const std::string&) override { return Next(); }
    std::string SendForcedCommand(const std::string&) override { return Next(); }
    std::string SendTestCommand(const std::string&) override { return Next(); }
    std::string QueryEquipment(const std::string&) override { return Next(); }
    std::string AskEquipment(const std::string&) override { return Next(); }
    std::string SendDataLine(const std::string&) override { return Next(); }
    std::string ReceiveFile(const std::string&, const std::string&, const std::string&) override {
        return Next();
    }
    void SendRawCommand(const std::string&) override {}
    void WaitFlushing(int) override {}
    std::string ReadAvailable(size_t maxBytes) override { return Next().substr(0, maxBytes); }
    void OpenScriptPort() override {}
    void CloseScriptPort() override {}
    void SwitchBaudRate(int) override {}
    std::string SendResourceHeader(const std::string&) override { return Next(); }
    bool SendResourceBlock(size_t, const unsigned char*) override { return Next() == "ACK"; }

private:
    std::string Next() {
        if (m_answers.empty())
            return "SUCCESS";
        return m_answers[m_next++ % m_answers.size()];
    }
    std::vector<std::string> m_answers;
    size_t m_next = 0;
};

// The run's package folder, made once and removed when the fuzzer exits.
class PackageFolder {
public:
    PackageFolder() {
        char pattern[] = "/tmp/velmora3-fuzz-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        m_path = pattern;
        g_strUserFolder = m_path;
        g_bLogEnabled = false;
        g_strActionWord.Set("ManualUpdate");
        SetLinkTiming(LinkTiming::Scaled(1000));
    }
    ~PackageFolder() { std::filesystem::remove_all(m_path); }
    std::string Path() const { return m_path + "/"; }

private:
    std::string m_path;
};

// Asks the run to stop once its time is up; ends at once when the run ended first.
class Watchdog {
public:
    explicit Watchdog(std::stop_source& run)
        : m_thread([&run](std::stop_token ended) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              wake.wait_for(lock, ended, kRunTime, [] { return false; });
              run.request_stop();
          }) {}

private:
    std::jthread m_thread;
};

const std::set<int> kKnownCodes = {kUpdateLinkFailure,
                                   kUpdateImageNotAcknowledged,
                                   kUpdateBadArgument,
                                   kUpdateNak,
                                   kUpdateNoXoff,
                                   kUpdateNoXon,
                                   kUpdateOk,
                                   kUpdateAborted,
                                   kUpdateIniNotFound,
                                   kUpdateNoScriptInFolder,
                                   kUpdateScriptMissing,
                                   kUpdateNoImageName,
                                   kUpdateModelNotSupported,
                                   kUpdateNoIniEntry,
                                   kUpdateImageUnreadable,
                                   kUpdateScriptUnreadable,
                                   kUpdateResourceMissing,
                                   kUpdateResourceFailed,
                                   kUpdatePackageIncomplete,
                                   kUpdateDescriptionUnreadable,
                                   kUpdateReceiveFailed};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = FuzzText(data, size);
    const size_t split = input.find('\0');
    const std::string script(input.substr(0, split));
    const std::string answers(split == std::string_view::npos ? "" : input.substr(split + 1));
    static const PackageFolder package;
    const std::string folder = package.Path();
    std::ofstream(folder + "fuzz.pro", std::ios::binary | std::ios::trunc) << script;

    g_bTransferRunning = true;
    std::stop_source stop;
    const ScopedJobStop scoped(stop.get_token());
    AnsweringLink link(answers);
    int result = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        const Watchdog watchdog(stop);
        result = CProInterpreter(link).RunProFile(folder, "fuzz.pro");
    }
    FuzzCheck(kKnownCodes.count(result) == 1, "unknown result code " + std::to_string(result));
    FuzzCheck(std::chrono::steady_clock::now() - start < kRunTime + std::chrono::seconds(2),
              "the run outlived its stop request");
    return 0;
}
