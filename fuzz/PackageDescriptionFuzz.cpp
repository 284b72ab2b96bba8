// The package description scanner on any lines, and INI.xml matching on any file.
#include "FuzzInput.h"
#include "core/XmlTree.h"
#include "update/PackageDescription.h"
#include "update/PackageList.h"

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

// Carries a fatal XML failure out of the handler as an exception, so that a malformed file ends
// this input's matching and not the run.
struct FatalRead : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The process id keeps fuzzers running side by side off each other's file; each input overwrites
// it.
std::string ScratchPath() {
    static const std::string path = "/tmp/velmora3-fuzz-ini-" + std::to_string(::getpid()) + ".xml";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = FuzzText(data, size);
    const std::vector<std::string> lines = FuzzLines(text);
    const std::string modelName = lines.empty() ? std::string() : lines.front();
    for (int modelId : {0x1A, 0, -1}) {
        const DescriptionScan scan = ScanPackageDescription(lines, modelName, modelId);
        FuzzCheck(scan.outcome == DescriptionScan::Outcome::ScriptNamed || scan.scriptName.empty(),
                  "a script name only with its outcome");
    }

    SetXmlFatalHandler([](const XmlParseFailure& failure) { throw FatalRead(failure.message); });
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // LoadIniEntries reads it.
    std::ofstream(ScratchPath(), std::ios::binary | std::ios::trunc) << text;
    try {
        const std::vector<IniEntry> entries = LoadIniEntries(ScratchPath());
        MatchIniEntries(entries, "VARDEX-II", 0x1A);
        // The input's own first line is the name here, so the fuzzer can vary both sides of the
        // match.
        MatchIniEntries(entries, modelName, 0);
    } catch (const FatalRead&) {
    }
    return 0;
}
