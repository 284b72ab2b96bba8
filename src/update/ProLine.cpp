/*
 * Turns raw PRO script lines into what a run needs: a command word with its argument, the table of
 * labels, and the image names for the step count. The three readers each trim the raw line
 * themselves and share no state, so they can be called in any order.
 */
#include "update/ProLine.h"

#include "update/ScriptText.h"

namespace {

std::string RemoveQuotes(const std::string& text) {
    return TrimChar(TrimChar(text, '\''), '"');
}

} // namespace

std::optional<ProCommandLine> ParseProLine(const std::string& rawLine) {
    std::string line = TrimText(rawLine);
    if (line.empty() || line[0] == '#')
        return std::nullopt;
    // The cut comes before the quotes are removed, so a "#" inside a quoted argument ends the line
    // as well.
    if (size_t comment = line.find('#'); comment != std::string::npos)
        line = TrimText(line.substr(0, comment));
    size_t end = line.find_first_of(" \t");
    ProCommandLine command;
    command.word = ToUpperText(TrimText(line.substr(0, end)));
    if (end != std::string::npos)
        command.argument = RemoveQuotes(TrimText(line.substr(end + 1)));
    // Handles a parenthesis attached to the word: "READ(B01, X)" first splits at the blank into
    // "READ(B01,", then becomes the word "READ" with the argument "(B01, X)". The parentheses stay
    // in the argument.
    if (size_t open = command.word.find('('); open != std::string::npos) {
        command.word = TrimText(command.word.substr(0, open));
        command.argument = RemoveQuotes(TrimText(line.substr(line.find('('))));
    }
    return command;
}

std::vector<ProLabel> CollectLabels(const std::vector<std::string>& lines) {
    std::vector<ProLabel> labels;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = TrimText(lines[i]);
        if (line.empty() || line[0] != ':')
            continue;
        std::erase(line, ':');
        // Duplicate names are all kept, in script order.
        labels.push_back({line, static_cast<int>(i + 1)});
    }
    return labels;
}

std::optional<std::string> CountedImageName(const std::string& rawLine) {
    std::string line = TrimText(rawLine);
    if (line.empty() || line[0] == '#')
        return std::nullopt;
    size_t blank = line.find(' ');
    // A line without a blank is not put in upper case, so a lone "SENDHEX" counts with an empty
    // name while a lone "sendhex" does not count.
    std::string word = blank == std::string::npos ? line : ToUpperText(line.substr(0, blank));
    if (word.find("SENDMOTO") == std::string::npos && word.find("SENDHEX") == std::string::npos)
        return std::nullopt;
    if (blank == std::string::npos)
        return std::string();
    std::string rest = line.substr(blank + 1);
    size_t nameEnd = rest.find(' ');
    return nameEnd == std::string::npos ? std::string() : rest.substr(0, nameEnd);
}
