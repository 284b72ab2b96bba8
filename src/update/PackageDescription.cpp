/*
 * Searches a package description for the section of one model and returns the script it names.
 * ScanPackageDescription goes through the lines once: a line with the model name, then one with
 * its id, opens the section, and from there ClassifyKeyLine decides whether a line gives the
 * script, ends the section or is passed over.
 */
#include "update/PackageDescription.h"

#include "update/ScriptText.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

enum class KeyWord { None, Baud, PatchFile, Other, Model };

// The first of the key words that the upper-cased line contains, in this order.
KeyWord ClassifyKeyLine(const std::string& upperLine) {
    static const std::array<std::pair<std::string_view, KeyWord>, 9> kWords = {{
        {"BAUD", KeyWord::Baud},
        {"PATCHFILE", KeyWord::PatchFile},
        {"UPDATEFILE", KeyWord::Other},
        {"FPGAFILE", KeyWord::Other},
        {"BITMAPFILE", KeyWord::Other},
        {"LOGOFILE", KeyWord::Other},
        {"OTHERFILE", KeyWord::Other},
        {"DABFILE", KeyWord::Other},
        {"MODEL", KeyWord::Model},
    }};
    for (const auto& [word, kind] : kWords)
        if (upperLine.find(word) != std::string::npos)
            return kind;
    return KeyWord::None;
}

std::string TextFrom(const std::string& line, size_t start) {
    // A line shorter than start gives empty text; substr would throw.
    return start < line.size() ? TrimText(std::string_view(line).substr(start)) : std::string();
}

} // namespace

std::string ModelIdText(int modelId) {
    char text[16];
    // Model id 26 gives "1A"; eight digits and the closing zero are the most that 32 bits need.
    std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(modelId));
    return text;
}

DescriptionScan ScanPackageDescription(const std::vector<std::string>& lines,
                                       const std::string& modelName, int modelId) {
    const std::string idText = ModelIdText(modelId);
    bool modelLineSeen = false;
    bool sectionOpen = false;
    std::string rememberedModel;
    for (const std::string& line : lines) {
        std::string upper = ToUpperText(line);
        // Compared with the upper-cased line, so a model name with small letters would not be
        // found.
        if (upper.find(modelName) != std::string::npos) {
            modelLineSeen = true;
            // The name line only remembers its text from the sixth character on. The id line below
            // needs that text to equal the model name, so a longer name that merely contains it
            // opens no section.
            rememberedModel = TextFrom(upper, 5);
        } else if (upper.find(idText) != std::string::npos &&
                   ReadHexNumber(TextFrom(upper, 3)) == modelId && rememberedModel == modelName) {
            sectionOpen = true;
        }
        if (!sectionOpen)
            continue;
        KeyWord key = ClassifyKeyLine(upper);
        // Cut from the original line to keep the case: "PATCHFILE=Main.pro" gives "Main.pro" after
        // ten characters.
        if (key == KeyWord::PatchFile)
            return {DescriptionScan::Outcome::ScriptNamed, TextFrom(line, 10)};
        // Inside the open section a MODEL line begins the next model, so the search ends without a
        // script.
        if (key == KeyWord::Model)
            break;
    }
    if (!modelLineSeen)
        return {DescriptionScan::Outcome::ModelNotNamed, {}};
    return {sectionOpen ? DescriptionScan::Outcome::NoScript : DescriptionScan::Outcome::NoSection,
            {}};
}
