#pragma once
// Pass 1 of a script run: how many progress steps the script will take.
#include <string>
#include <variant>

struct StepCount {
    int steps = 0;
};
struct StepFailure {
    int code = 0; // 116, 283 or 284
};

// The script's line count plus the line count of the last image a SENDMOTO or SENDHEX line
// names; stores that image's count in g_strImageLineCount.
std::variant<StepCount, StepFailure> CountProgressSteps(const std::string& packageFolder,
                                                        const std::string& scriptName);

// The image named by the first word of a SENDMOTO or SENDHEX argument: stores its line count in
// g_strImageLineCount and gives 1, or 283 when it cannot be read.
int CountImageLines(const std::string& argument, const std::string& packageFolder);

// The path of a file a script names in its package folder, or the path it would have when it
// is not there (for the log lines).
std::string PackageFilePath(const std::string& packageFolder, const std::string& name);
