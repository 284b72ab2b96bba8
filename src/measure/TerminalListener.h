#pragma once
// The terminal's connection while it runs: one thread owns the page's port, reads what arrives,
// adds the completed pieces to the page's backlog and writes Go's command lines between two reads.
// Nothing else touches the port until the thread has ended; the thread closes it.
#include "core/Job.h"
#include "link/Serial.h"
#include "measure/TerminalBacklog.h"
#include "measure/TerminalPieces.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

// The page as the listener reaches it, from the listener's thread. Calls never wait for the page.
class ITerminalView {
public:
    virtual ~ITerminalView() = default;
    // Pieces wait in the backlog, where nothing waited before.
    virtual void PiecesWaiting() = 0;
    // A command line has gone (whole, or cut short by the write's time limit: the page stays
    // connected either way); the listener holds its reads until Resume.
    virtual void CommandWritten() = 0;
};

class TerminalListener {
public:
    // Periods before scaling by the timing table: the wait of one empty read (the listener's
    // pause; a line quiet for that long shows what it sent), the longest a command write may take.
    static constexpr int kReadWaitMs = 100;
    static constexpr int kWriteLimitMs = 1000;

    // The port must be open (overlapped) and configured; the pieces go to the backlog's session.
    TerminalListener(std::shared_ptr<CSerial> port, std::shared_ptr<ITerminalView> view,
                     std::shared_ptr<TerminalBacklog> backlog, unsigned session);

    // The listener's thread: reads until the stop request, then closes the port. Every wait
    // ends within the stop-check slice of the timing table. A port that fails (unplugged, gone)
    // ends the run with an error that names it; the port is then left open.
    void Run(const std::stop_token& stop);

    // Any thread. The bytes (a command line and its CR) are written at the listener's next turn
    // and logged as executed once they have gone whole; then it holds its reads until Resume.
    void Send(std::string bytes);
    void Resume();

private:
    std::optional<std::string> TakeCommand();
    void WriteCommand(const std::string& bytes, const std::stop_token& stop);
    void ReadOnce();
    void Pass(const std::vector<std::string>& pieces);

    std::shared_ptr<CSerial> m_port;
    std::shared_ptr<ITerminalView> m_view;
    std::shared_ptr<TerminalBacklog> m_backlog;
    const unsigned m_session;
    TerminalPieceSplitter m_splitter; // the listener's thread only
    std::mutex m_mutex;
    std::condition_variable_any m_resumed;
    std::optional<std::string> m_command;
    bool m_held = false;
};

// The listener as a job of the program's job runner.
class TerminalListenJob : public Job {
public:
    explicit TerminalListenJob(std::shared_ptr<TerminalListener> listener)
        : m_listener(std::move(listener)) {}
    std::string Description() const override { return "Terminal listener"; }
    void Run(JobContext& context) override { m_listener->Run(context.Stop()); }

private:
    std::shared_ptr<TerminalListener> m_listener;
};
