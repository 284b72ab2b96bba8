#pragma once
// The failure box of a window's job that ended with an error (ShowJobFailure), left out while the
// program is exiting: then nobody is there to read it.
#include "core/Job.h"

void ShowJobFailureUnlessExiting(const Job& job);
