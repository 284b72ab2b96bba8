#pragma once
// The fonts the layout check lays windows out with. Machines answer the families the windows ask
// for (Arial, Tahoma, MS Sans Serif, Courier New...) with whichever stand-in they have; the
// check names the stand-in itself, so that its verdict does not depend on what is installed.
#include <string>
#include <string_view>

struct FontSet {
    const char* name; // as the test names and VELMORA3_LAYOUT_FONTS give it
    const char* sans; // the family given for every proportional family asked for
    const char* mono; // the family given for every fixed-pitch one
};

// The set of that name, or nullptr.
const FontSet* FindFontSet(std::string_view name);
// The names of all sets, for a message.
std::string FontSetNames();

struct FontConfiguration {
    std::string file;    // the fontconfig configuration to point FONTCONFIG_FILE at
    std::string failure; // why none could be written; empty when `file` is set
};

// Writes into `folder` a fontconfig configuration that knows only the folders of the set's
// fonts, as the machine's own configuration finds them, and gives the set's families for the
// families the windows ask for and for any other.
FontConfiguration WriteFontConfiguration(const FontSet& set, const std::string& folder);
