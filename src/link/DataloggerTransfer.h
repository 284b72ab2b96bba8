#pragma once
// The instrument side of the datalogger page: listing the instrument's datalogger files
// ("*?FI0A") and receiving the chosen ones ("*?FL0A" + name) into the working folder as
// {name}.dl. Two jobs; they reach the page through its view and the user through Prompts().
#include "core/Job.h"
#include "link/FileReceive.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The page as the jobs see it.
class IDataloggerPageView {
public:
    virtual ~IDataloggerPageView() = default;
    // The instrument list with its one item "DATALOGGER".
    virtual void ResetInstrumentList() = 0;
    virtual void EmptyInstrumentList() = 0;
    // ".." and the listed names, in this order.
    virtual void ShowInstrumentFiles(const std::vector<std::string>& names) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // The page's controls and the window's Detect, port list, Exit and menu.
    virtual void DisablePage() = 0;
    virtual void EnablePage() = 0;
    // Lists the working folder's files again.
    virtual void ListPcFiles() = 0;
};

inline constexpr const char* kDataloggerFolderCode = "0A";
inline constexpr const char* kDataloggerListQuery = "*?FI0A";
// The first item of the instrument list before a listing.
inline constexpr const char* kDataloggerRootItem = "DATALOGGER";

// The name in an entry answer of a listing: characters 13-28 without CR, DC1, the instrument's
// byte 0xDC and the blanks at either end; nothing when the answer is a failure.
std::optional<std::string> DataloggerEntryName(const std::string& answer);

class DataloggerListJob : public Job {
public:
    explicit DataloggerListJob(std::shared_ptr<IDataloggerPageView> view)
        : m_view(std::move(view)) {}
    std::string Description() const override { return "Datalogger file listing"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    // ".." and the names, when the listing went through.
    bool Listed() const { return m_listed; }

private:
    bool ListDataloggerFiles(const std::string& command);

    std::shared_ptr<IDataloggerPageView> m_view;
    bool m_bSkipXonWait = false;
    bool m_listed = false;
};

class DataloggerReceiveJob : public Job {
public:
    // `selected`: the texts of the selected instrument-list items in list order; the first item
    // ("..", "DATALOGGER") counts as an empty text. A file that `reader` refuses is not received.
    DataloggerReceiveJob(std::shared_ptr<IDataloggerPageView> view,
                         std::vector<std::string> selected, std::string workingFolder,
                         FrameContentCheck reader)
        : m_view(std::move(view)), m_arrReceiveNames(std::move(selected)),
          m_strWorkingFolder(std::move(workingFolder)), m_reader(std::move(reader)) {}
    std::string Description() const override { return "Datalogger file receive"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    bool Received() const { return m_received; }

private:
    bool ReceiveSelectedFiles();
    // "Success", "Error", "ErrXON", "ErrXOFF" or "ErrNAK".
    std::string ReceiveDataloggerFile(const std::string& command, const std::string& name);

    std::shared_ptr<IDataloggerPageView> m_view;
    std::vector<std::string> m_arrReceiveNames;
    std::string m_strWorkingFolder;
    FrameContentCheck m_reader;
    std::string m_refusal; // the file the reader refused and why
    bool m_received = false;
};
