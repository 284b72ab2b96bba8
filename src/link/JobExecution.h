#pragma once
// Runs one job on the calling thread: its stop request becomes the thread's current one (every
// link wait and pause honours it), the link is leased for the whole run when the job asks for
// it, and boxes go through the stop-aware prompts. The desktop program's job runner calls this on
// each job's own thread; logic tests call it directly.
#include "core/Job.h"
#include "core/JobStop.h"

#include <optional>
#include <stop_token>

JobOutcome ExecuteJob(Job& job, std::stop_token stop, IJobProgress& progress);

// Progress that goes nowhere, for jobs whose observer does not show progress.
IJobProgress& SilentProgress();

// For code that is handed a stop token of its own (a worker's) and calls the link routines,
// which look only at the thread's job stop: while it lives, the thread's job stop is requested
// when either the job's stop or the added token is. A token that cannot be stopped, or that is
// the job's own, changes nothing.
class ScopedAddedJobStop {
public:
    explicit ScopedAddedJobStop(const std::stop_token& added);
    ScopedAddedJobStop(const ScopedAddedJobStop&) = delete;
    ScopedAddedJobStop& operator=(const ScopedAddedJobStop&) = delete;

private:
    struct Forward {
        std::stop_source target;
        void operator()() { target.request_stop(); }
    };

    std::stop_source m_joined;
    std::optional<std::stop_callback<Forward>> m_fromJob;
    std::optional<std::stop_callback<Forward>> m_fromAdded;
    std::optional<ScopedJobStop> m_current; // last: it is undone first
};
