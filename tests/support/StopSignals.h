#pragma once
// SIGINT and SIGTERM for a tool that runs until it is stopped: blocked from construction on, in
// the calling thread and the threads it starts later, so that only Wait receives them. Construct
// it before any thread starts.
#include <csignal>

class StopSignals {
public:
    StopSignals();
    // Returns when one of them arrives.
    void Wait() const;

private:
    sigset_t m_signals;
};
