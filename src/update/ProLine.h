#pragma once
// How one line of a PRO script reads.
#include <optional>
#include <string>
#include <vector>

struct ProCommandLine {
    std::string word;     // upper case
    std::string argument; // trimmed, outer quotes removed
};

// The command of a line; nothing for an empty line or a comment. A "#" cuts the line there.
std::optional<ProCommandLine> ParseProLine(const std::string& line);

struct ProLabel {
    std::string name;
    int lineNumber; // counted from 1
};

// Every line that, trimmed, begins with ":" defines the label of the line without its colons.
std::vector<ProLabel> CollectLabels(const std::vector<std::string>& lines);

// For the step count: the image file a SENDMOTO or SENDHEX line names (empty when the name is
// not followed by a blank and more text); nothing for other lines.
std::optional<std::string> CountedImageName(const std::string& line);
