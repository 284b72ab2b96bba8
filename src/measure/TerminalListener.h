#pragma once
// The terminal's connection while it runs: one thread owns the page's port, reads what arrives,
// hands the completed pieces to the page in batches and writes Go's command lines between two
// reads. Nothing else touches the port until the thread has ended; the thread closes it.
#include "core/Job.h"
#include "link/Serial.h"
#include "measure/TerminalPieces.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The page as the listener reaches it, from the listener's thread. Calls never wait for the page.
class ITerminalView {
public:
    virtual ~ITerminalView() = default;
    // Display texts of completed pieces, in the order they came.
    virtual void ShowPieces(std::vector<std::string> texts) = 0;
    // A command line has gone (a failed write is not reported: the page stays connected); the
    // listener holds its reads until Resume.
    virtual void CommandWritten() = 0;
};

class TerminalListener {
public:
    // Periods before scaling by the timing table: the wait of one empty read (the listener's
    // pause), the shortest time between two batches, the longest a command write may take.
    static constexpr int kReadWaitMs = 100;
    static constexpr int kBatchPeriodMs = 100;
    static constexpr int kWriteLimitMs = 1000;

    // The port must be open (overlapped) and configured.
    TerminalListener(std::shared_ptr<CSerial> port, std::shared_ptr<ITerminalView> view);

    // The listener's thread: reads until the stop request, then closes the port. Every wait
    // ends within the stop-check slice of the timing table.
    void Run(const std::stop_token& stop);

    // Any thread. The bytes are written at the listener's next turn; then it holds its reads
    // until Resume.
    void Send(std::string bytes);
    void Resume();

private:
    class Batch;

    std::optional<std::string> TakeCommand();
    void WriteCommand(const std::string& bytes, const std::stop_token& stop);
    void ReadOnce(Batch& batch);

    std::shared_ptr<CSerial> m_port;
    std::shared_ptr<ITerminalView> m_view;
    TerminalPieceSplitter m_splitter; // the listener's thread only
    std::mutex m_mutex;
    std::condition_variable_any m_resumed;
    std::optional<std::string> m_command;
    bool m_held = false;
    bool m_readFailureLogged = false;
    std::chrono::steady_clock::time_point m_lastArrival; // the listener's thread only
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
