#pragma once
// A program started as a child process with the environment given (and nothing else), its
// standard output and error in one file; the test waits for it to end, within a bound.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramRun {
    std::optional<int> exitStatus; // none: it did not end by itself within the bound
    std::string output;            // standard output and error
    long long endedAtMs = 0;       // CLOCK_MONOTONIC when it was seen to end
};

ProgramRun RunProgram(const std::vector<std::string>& command,
                      const std::map<std::string, std::string>& environment,
                      const std::filesystem::path& outputFile, std::chrono::seconds bound);

long long MonotonicNowMs();
