// The script interpreter on any script, against a link that answers from the input at once: the
// script, a NUL byte, then the link's answers, one per line, used in turn. Every pause of the
// timing table lasts a millisecond, and a run that has executed kMaxLines lines is asked to stop,
// as a user would stop a script that loops. A run never crashes, ends in a known code, and ends
// with the line during which it was asked to stop.
#include "FuzzInput.h"
#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/UpdateProgress.h"
#include "link/LinkTiming.h"
#include "update/ProInterpreter.h"
#include "update/UpdateCodes.h"
#include "update/UpdateLink.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stop_token>

namespace {

constexpr int kMaxLines = 400;

class AnsweringLink : public IUpdateLink {
public:
    explicit AnsweringLink(const std::string& answers) : m_answers(FuzzLines(answers)) {}

    std::string SendCommand(const std::string&) override { return Next(); }
    std::string SendForcedCommand(const std::string&) override { return Next(); }
    std::string SendTestCommand(const std::string&) override { return Next(); }
    std::string QueryEquipment(const std::string&) override { return Next(); }
    std::string AskEquipment(const std::string&) override { return Next(); }
    std::string QueryName(const std::string&) override { return Next(); }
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

// The run's package folder and settings, made once.
class PackageFolder {
public:
    PackageFolder() {
        g_strUserFolder = m_folder.Path().string();
        g_bLogEnabled = false;
        g_strActionWord.Set("ManualUpdate");
        LinkTiming timing = LinkTiming::Scaled(1000);
        timing.scalePercent = 0;
        SetLinkTiming(timing);
    }
    std::string Path() const { return m_folder.Path().string() + "/"; }

private:
    FuzzFolder m_folder;
};

// Counts the lines the run executes (each moves the progress bar) and asks the run to stop at
// the line budget.
class LineBudget : public IUpdateProgress {
public:
    explicit LineBudget(std::stop_source& run) : m_run(run) { SetUpdateProgress(this); }
    ~LineBudget() override { SetUpdateProgress(nullptr); }
    LineBudget(const LineBudget&) = delete;
    LineBudget& operator=(const LineBudget&) = delete;

    void SetProgressBar(UpdatePage, int) override {
        if (++m_lines == kMaxLines)
            m_run.request_stop();
    }
    void SetProgressRange(UpdatePage, int) override {}
    void SetProgressText(UpdatePage, const std::string&) override {}
    void SetStatusLine(UpdatePage, const std::string&) override {}
    void Beep(int, int) override {}
    int Lines() const { return m_lines; }

private:
    std::stop_source& m_run;
    int m_lines = 0;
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
    const LineBudget budget(stop);
    const int result = CProInterpreter(link).RunProFile(folder, "fuzz.pro");
    FuzzCheck(kKnownCodes.count(result) == 1, "unknown result code " + std::to_string(result));
    FuzzCheck(budget.Lines() <= kMaxLines, "the run went on after its stop request");
    return 0;
}
