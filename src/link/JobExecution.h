#pragma once
// Runs one job on the calling thread: its stop request becomes the thread's current one (every
// link wait and pause honours it), the link is leased for the whole run when the job asks for
// it, and boxes go through the stop-aware prompts. The desktop program's job runner calls this on
// each job's own thread; logic tests call it directly.
#include "core/Job.h"

#include <functional>
#include <stop_token>

// A Run that throws ends the job as Failed: the reason is kept in the job and written to the day
// log once.
JobOutcome ExecuteJob(Job& job, std::stop_token stop, IJobProgress& progress);

// Runs a job as one stage of another (a firmware run inside an update): the same stop and
// progress, its own link use. A failure of the inner job fails the outer one with the same
// reason, logged once.
JobOutcome ExecuteInnerJob(Job& inner, JobContext& outer);

// Progress that goes nowhere, for jobs whose observer does not show progress.
IJobProgress& SilentProgress();

// Called on each job's thread just before its Run, with the job; what it throws fails the job as
// an error of Run would. Tests use it to make a window's job fail; empty outside them.
void SetJobRunHook(std::function<void(const Job&)> hook);
