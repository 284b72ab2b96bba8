// XML reading must be linear: each generated shape is read at n and 4n, and the time may grow at
// most 4.5 times, at 20 MB/s or more. Start-up with a 5 MB Client.xml must stay within twice the
// start-up with the shipped one plus one read of the big file. Each figure is printed beside its
// reference.
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "core/XmlTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The best of a few runs, in seconds: the machine's noise only ever adds time.
double BestSeconds(const std::function<void()>& run, int repeats = 3) {
    // Larger than a run here can take, so the first measurement replaces it and the minimum needs
    // no special case.
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// For n = 2 this gives <a k0="v" k1="v"/>. The index keeps the names distinct, as XML forbids the
// same attribute name twice in one tag.
std::string QuotedAttributes(int n) {
    std::string text = "<a";
    for (int i = 0; i < n; ++i)
        text += " k" + std::to_string(i) + "=\"v\"";
    return text + "/>";
}

// For n = 2 this gives <a>t<!--c-->t<!--c-->t</a>: n comments cut the text of a single element
// into n + 1 pieces.
std::string CommentJoinedTexts(int n) {
    std::string text = "<a>";
    for (int i = 0; i < n; ++i)
        text += "t<!--c-->";
    return text + "t</a>";
}

// Puts n sibling elements under one root, each on its own line. The names repeat after a hundred,
// so element 100 is e0 again.
std::string Elements(int n) {
    std::string text = "<?xml version=\"1.0\"?>\n<r>\n";
    for (int i = 0; i < n; ++i)
        text += "\t<e" + std::to_string(i % 100) + ">v</e" + std::to_string(i % 100) + ">\n";
    return text + "</r>\n";
}

// The cast comes before the shift so that the multiplication by 2^20 is done in size_t and not in
// int.
std::string BigText(int megabytes) {
    return "<a>" + std::string(static_cast<size_t>(megabytes) << 20, 'x') + "</a>";
}

// Both texts are built before the clock starts, so only the reading is timed. The rate is taken
// from the large text, in units of 10^6 bytes.
bool ReadShape(const char* name, const std::function<std::string(int)>& make, int n) {
    const std::string small = make(n);
    const std::string large = make(4 * n);
    // Codes are OR-ed over the three reads of each text, so a single failed read leaves a non-zero
    // value and the shape counts as outside.
    int code = 0;
    const double smallSeconds = BestSeconds([&] { code |= ReadXmlBytes(small).code; });
    const double largeSeconds = BestSeconds([&] { code |= ReadXmlBytes(large).code; });
    const double growth = largeSeconds / smallSeconds;
    const double megabytesPerSecond = static_cast<double>(large.size()) / 1e6 / largeSeconds;
    // Four times the text takes a linear reader about 4.0 times as long and a quadratic one about
    // 16 times; 4.5 leaves a little room for noise.
    const bool ok = code == 0 && growth <= 4.5 && megabytesPerSecond >= 20;
    std::printf("%-26s n=%-7d %8.1f ms  4n %8.1f ms  growth %5.2f (reference <= 4.5)  "
                "%7.1f MB/s (reference >= 20)  %s\n",
                name, n, smallSeconds * 1e3, largeSeconds * 1e3, growth, megabytesPerSecond,
                ok ? "ok" : "OUTSIDE");
    return ok;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file is closed before the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// As a file written long before the start: its times are well in the past.
void Age(const std::string& path) {
    // One hour back; the same value is used for the access time and the modification time.
    const timespec past{::time(nullptr) - 3600, 0};
    const timespec times[2] = {past, past};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The settings part of the program's start-up, in its order, and the keys its windows read as
// they are built.
void StartUp() {
    const DataFolderSetup setup = SetupUserDataFolder();
    if (!setup.failure.empty()) {
        std::fprintf(stderr, "%s\n", setup.failure.c_str());
        std::exit(1);
    }
    // Has to be set before the log check below, which builds its path from it.
    g_strUserFolder = setup.folder;
    if (fs::exists(g_strUserFolder + "/Log/Day.log"))
        RotateDayLog();
    LoadLanguageTexts(*g_pEquipmentInfo, GetSelectedLanguage());
    ReadLinkTimeouts();
    InitResourceDefaults();
    CreateUserFolders();
    // The values are dropped: these reads are here only for the time they take.
    for (const char* key : {"Logo", "Logo_Proportion", "Logo_Stretch", "StartUp", "ComPort",
                            "Version", "Server_Location", "Servlet_Path", "zorvik_weburl", "From"})
        GetClientSetting(key);
}

// Wipes root, copies the source template there with client as its Client.xml, and points both
// environment variables at the new folders. Starting from an empty root keeps one measurement from
// using the data folder of the one before.
double StartUpSeconds(const std::string& root, const std::string& client) {
    const std::string templateFolder = root + "/template";
    const std::string dataFolder = root + "/data/Velmora3";
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(std::string(VELMORA3_SOURCE_DIR) + "/data/template", templateFolder,
             fs::copy_options::recursive);
    WriteFile(templateFolder + "/Client.xml", client);
    ::setenv("VELMORA3_TEMPLATE", templateFolder.c_str(), 1);
    ::setenv("VELMORA3_DATA", dataFolder.c_str(), 1);
    StartUp(); // the first start makes the data folder
    // The ageing is repeated before each start and falls inside the measured time, with the same
    // three files for either Client.xml.
    return BestSeconds([&] {
        for (const char* name : {"Client.xml", "Resource.xml", "Selected.xml"})
            Age(dataFolder + "/" + name);
        StartUp();
    });
}

bool StartUpWithBigClient() {
    g_strProgramFolder = std::string(VELMORA3_SOURCE_DIR) + "/data/program";
    // The process id in the name keeps two benches running at once out of each other's folder.
    const std::string root =
        (fs::temp_directory_path() / ("velmora3-bench-" + std::to_string(::getpid()))).string();
    const std::string shipped =
        ReadFile(std::string(VELMORA3_SOURCE_DIR) + "/data/template/Client.xml");
    // The last closing tag is the root's, so the notes inserted before it stay inside the root
    // element. Without such a tag, substr(close) below would throw std::out_of_range.
    const size_t close = shipped.rfind("</Client>");
    const std::string big = shipped.substr(0, close) + "\t<Notes>" + std::string(5u << 20, 'n') +
                            "</Notes>\n" + shipped.substr(close);

    const double shippedSeconds = StartUpSeconds(root, shipped);
    const double bigSeconds = StartUpSeconds(root, big);
    // Reads the data folder's file, so it must come after the start-up with the big file and
    // before the folder is removed.
    const double oneRead = BestSeconds([&] { ReadXmlFile(root + "/data/Velmora3/Client.xml"); });
    fs::remove_all(root);
    // With 10 ms for the shipped start-up and 30 ms for the read, the limit is 2 x 10 + 30 = 50
    // ms.
    const double reference = 2 * shippedSeconds + oneRead;
    const bool ok = bigSeconds <= reference;
    std::printf("start-up, shipped Client.xml   %8.1f ms\n", shippedSeconds * 1e3);
    std::printf("one read of the 5 MB Client.xml %7.1f ms\n", oneRead * 1e3);
    std::printf("start-up, 5 MB Client.xml      %8.1f ms  (reference <= 2 x shipped + one read "
                "= %.1f ms)  %s\n",
                bigSeconds * 1e3, reference * 1e3, ok ? "ok" : "OUTSIDE");
    return ok;
}

} // namespace

int main() {
    // The &= does not short-circuit, so a check outside its reference doesn't stop the later ones
    // from running and printing. The exit code is 1 if one of them failed.
    bool ok = true;
    ok &= ReadShape("quoted attributes", QuotedAttributes, 80000);
    ok &= ReadShape("comment-joined texts", CommentJoinedTexts, 80000);
    ok &= ReadShape("elements", Elements, 100000);
    ok &= ReadShape("text of n MB", BigText, 1);
    ok &= StartUpWithBigClient();
    return ok ? 0 : 1;
}
