/*
 * Turns a named pair of font families, one proportional and one fixed-pitch, into a fontconfig
 * file that answers font requests with that pair. A caller looks a set up by name and passes it on
 * with a target folder. The machine's own configuration is then queried for the folders holding
 * both families, and only those folders are listed in the new file, followed by aliases, a
 * fallback family and rendering settings. Failures come back as text in the result, not as
 * exceptions thrown here.
 */
#include "FontSets.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace {

constexpr FontSet kFontSets[] = {
    {"DejaVu", "DejaVu Sans", "DejaVu Sans Mono"},
    {"LiberationSans", "Liberation Sans", "Liberation Mono"},
    {"NimbusSans", "Nimbus Sans", "Nimbus Mono PS"},
    {"Carlito", "Carlito", "Liberation Mono"},
};

// What the windows and Qt ask for by name, and the generic names behind them.
constexpr const char* kProportionalFamilies[] = {
    "Arial",    "Helvetica",   "Tahoma",     "MS Sans Serif", "Lucida Sans Unicode",
    "FreeSans", "DejaVu Sans", "Sans Serif", "sans-serif"};
constexpr const char* kFixedPitchFamilies[] = {"Courier New", "monospace"};

// The free function is a template argument, so the deleter holds no state. unique_ptr skips it for
// a null pointer.
template <class T, void (*Free)(T*)> struct Freeing {
    void operator()(T* object) const { Free(object); }
};
using Config = std::unique_ptr<FcConfig, Freeing<FcConfig, FcConfigDestroy>>;
using Pattern = std::unique_ptr<FcPattern, Freeing<FcPattern, FcPatternDestroy>>;
using ObjectSet = std::unique_ptr<FcObjectSet, Freeing<FcObjectSet, FcObjectSetDestroy>>;
using FontList = std::unique_ptr<FcFontSet, Freeing<FcFontSet, FcFontSetDestroy>>;

// The folders that hold fonts of exactly that family, as the machine's configuration lists them.
std::set<std::string> FoldersOf(FcConfig* config, const char* family) {
    const Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Only the file path is requested, since the folder is all that is taken from each match.
    const ObjectSet objects(FcObjectSetBuild(FC_FILE, nullptr));
    const FontList fonts(FcFontList(config, pattern.get(), objects.get()));
    std::set<std::string> folders;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        // The string stays owned by the pattern, so it is copied into the set before the font list
        // is freed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            folders.insert(
                std::filesystem::path(reinterpret_cast<const char*>(file)).parent_path().string());
    }
    return folders;
}

std::string Escaped(const std::string& text) {
    std::string escaped;
    // Quotes stay as they are because the result is written only as element text, not inside an
    // attribute.
    for (const char c : text)
        escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return escaped;
}

void WriteAliases(std::ostream& out, const auto& families, const char* given) {
    for (const char* family : families)
        out << "  <alias binding=\"same\"><family>" << family << "</family><prefer><family>"
            << given << "</family></prefer></alias>\n";
}

} // namespace

const FontSet* FindFontSet(std::string_view name) {
    // The match is exact and case-sensitive: "Liberation" does not find "LiberationSans". The
    // pointer refers to the static table, so nobody frees it.
    for (const FontSet& set : kFontSets)
        if (name == set.name)
            return &set;
    return nullptr;
}

std::string FontSetNames() {
    std::string names;
    for (const FontSet& set : kFontSets)
        names += (names.empty() ? "" : ", ") + std::string(set.name);
    return names;
}

FontConfiguration WriteFontConfiguration(const FontSet& set, const std::string& folder) {
    const Config machine(FcInitLoadConfigAndFonts());
    std::set<std::string> fontFolders;
    for (const char* family : {set.sans, set.mono}) {
        const std::set<std::string> found = FoldersOf(machine.get(), family);
        // Returning before the output is opened means a missing family leaves any earlier
        // fonts.conf untouched.
        if (found.empty())
            return {{},
                    std::string("no font of the family \"") + family + "\" of the font set " +
                        set.name + " is installed (tools/install-deps.sh installs them)"};
        // Families installed side by side share a folder; the set keeps it once, giving one dir
        // entry.
        fontFolders.insert(found.begin(), found.end());
    }
    const std::string file = folder + "/fonts.conf";
    std::ofstream out(file);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<fontconfig>\n";
    for (const std::string& fontFolder : fontFolders)
        out << "  <dir>" << Escaped(fontFolder) << "</dir>\n";
    out << "  <cachedir>" << Escaped(folder) << "/cache</cachedir>\n";
    WriteAliases(out, kProportionalFamilies, set.sans);
    WriteAliases(out, kFixedPitchFamilies, set.mono);
    // Whatever else is asked for, the set answers it.
    out << "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>"
        << set.sans << "</string></edit></match>\n";
    // The rendering of a freshly installed desktop.
    out << "  <match target=\"font\">\n"
           "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>\n"
           "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
           "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>\n"
           "  </match>\n</fontconfig>\n";
    // Closing flushes the buffer, so the test below also catches late write errors, as well as a
    // failed open.
    out.close();
    if (!out)
        return {{}, "could not write " + file};
    return {file, {}};
}
