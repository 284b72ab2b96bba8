#pragma once
// Runs one job on the calling thread: its stop request becomes the thread's current one (every
// link wait and pause honours it), the link is leased for the whole run when the job asks for
// it, and boxes go through the stop-aware prompts. The desktop program's job runner calls this on
// each job's own thread; logic tests call it directly.
#include "core/Job.h"

#include <stop_token>

JobOutcome ExecuteJob(Job& job, std::stop_token stop, IJobProgress& progress);

// Progress that goes nowhere, for jobs whose observer does not show progress.
IJobProgress& SilentProgress();
