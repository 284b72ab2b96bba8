/*
 * Decides whether the block after IF, IFVER4 or IFVERDIS is entered. Each function cuts its
 * argument into an operator and a value, compares, and can give nothing, which leaves the choice
 * to the caller. The version functions cut at fixed positions, the operator in the first two
 * characters and the version from the third, so the spacing in the script matters.
 */
#include "update/ProConditions.h"

#include "core/Numbers.h"
#include "update/ProVariables.h"
#include "update/ScriptText.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

std::string Field(const std::string& text, size_t start, size_t length) {
    // substr throws when the start lies past the end, so a short argument gives an empty field
    // instead.
    return start < text.size() ? text.substr(start, length) : std::string();
}

struct VersionParts {
    std::string major;
    std::string minor;
    std::string patch;
};

VersionParts SplitVersion(const std::string& version) {
    VersionParts parts;
    // "2.10.05" gives 2, 10 and 05; "2.10" leaves the patch empty, and a fourth part is dropped.
    std::string* fields[] = {&parts.major, &parts.minor, &parts.patch};
    size_t start = 0;
    for (std::string* field : fields) {
        size_t dot = version.find('.', start);
        *field = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

// Example: minor 10 and patch 05 give 10.05, while patch 5 gives 10.5.
float MinorPatch(const VersionParts& parts) {
    return static_cast<float>(AtofLeading(parts.minor + "." + parts.patch));
}

int Joined(const VersionParts& parts) {
    return AtoiLeading(parts.major + parts.minor + parts.patch);
}

} // namespace

std::optional<bool> EvaluateIfCondition(const std::string& argument) {
    std::vector<std::string> tokens = SplitWords(TrimText(argument), 5);
    // In "(B1" index 0 is the parenthesis, 1 the letter and 2 the digit, hence the three
    // characters.
    if (tokens.size() < 3 || tokens[0].size() < 3)
        return std::nullopt;
    auto kind = VariableKindOf(tokens[0][1]);
    char digit = tokens[0][2];
    if (!kind || digit < '0' || digit > '9')
        return std::nullopt;
    uint32_t variable = ProVariable{*kind, static_cast<unsigned>(digit - '0')}.Slot().load();
    uint32_t value = HexLeading(tokens[2]);
    // "<>" has to be caught before the first character is taken, or it would compare as "<", as
    // "<=" does.
    char op = tokens[1].rfind("<>", 0) == 0 ? '!' : tokens[1][0];
    switch (op) {
    case '!':
        return variable != value;
    case '<':
        return variable < value;
    case '=':
        return variable == value;
    case '>':
        return variable > value;
    // Unlike a missing variable, an unknown operator gives a plain false, so If in the interpreter
    // gets a condition and writes no extra log line.
    default:
        return false;
    }
}

std::optional<bool> CompareVersion4(const std::string& argument, const std::string& majorMinor) {
    std::string op = TrimText(Field(argument, 0, 2));
    std::string given = Field(argument, 2, 5);
    float instrument = static_cast<float>(AtofLeading(majorMinor));
    float wanted = static_cast<float>(AtofLeading(given));
    if (op == "<")
        return instrument < wanted;
    if (op == ">")
        return instrument > wanted;
    if (op == "=")
        return majorMinor >= given;
    return std::nullopt;
}

std::optional<bool> CompareVersionDis(const std::string& argument,
                                      const std::string& instrumentVersion) {
    std::string op = TrimText(Field(argument, 0, 2));
    VersionParts given = SplitVersion(Field(argument, 2, 7));
    VersionParts instrument = SplitVersion(instrumentVersion);
    int givenMajor = AtoiLeading(given.major);
    int instrumentMajor = AtoiLeading(instrument.major);
    // Instrument 2.9.00 is below 2.10.05: the majors are equal and 9.00 is less than 10.05.
    if (op == "<")
        return instrumentMajor < givenMajor ||
               (instrumentMajor == givenMajor && MinorPatch(instrument) < MinorPatch(given));
    if (op == ">")
        return instrumentMajor > givenMajor ||
               (instrumentMajor == givenMajor && MinorPatch(instrument) > MinorPatch(given));
    if (op == "=")
        return Joined(instrument) == Joined(given);
    return std::nullopt;
}
