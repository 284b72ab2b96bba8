#pragma once
// The plain error box of a job that ended with an error, for roads that name no box of their own.
#include "core/Job.h"

#include <string>

std::string JobFailureText(const Job& job);
void ShowJobFailure(const Job& job);
// The same box for a failure text made before (JobFailureText).
void ShowJobFailureText(const std::string& text);
