// The server pane's reading of an FTP LIST reply (Unix and DOS lines). Whatever the server sends,
// every entry kept is one plain file name, so that no listed name can lead outside its folder,
// and each listing rule only leaves entries out.
#include "FuzzInput.h"
#include "core/DayLog.h"
#include "resources/FtpListing.h"

#include <algorithm>

namespace {

bool Listed(const std::vector<FtpEntry>& entries, const FtpEntry& wanted) {
    return std::any_of(entries.begin(), entries.end(), [&](const FtpEntry& entry) {
        return entry.name == wanted.name && entry.isFolder == wanted.isFolder &&
               entry.length == wanted.length;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bLogEnabled = false;
    const std::string listing(FuzzText(data, size));
    const std::vector<FtpEntry> entries = ParseFtpListing(listing);
    const auto lines = static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n')) + 1;
    FuzzCheck(entries.size() <= lines, "at most one entry per line");
    for (const FtpEntry& entry : entries)
        FuzzCheck(IsOnePlainName(entry.name), "a listed name that is no plain name: " + entry.name);
    for (const ServerListingRule rule :
         {ServerListingRule::ModelRoot, ServerListingRule::OpenedFolder}) {
        for (const bool hdVideos : {false, true}) {
            for (const FtpEntry& shown : ShownEntries(entries, rule, hdVideos))
                FuzzCheck(Listed(entries, shown),
                          "a shown entry that was not listed: " + shown.name);
        }
    }
    for (const FtpEntry& entry : entries) {
        const FtpEntry* index = FindVideoIndex(entries, entry.name);
        FuzzCheck(index == nullptr || (!index->isFolder && Listed(entries, *index)),
                  "a video index that is no listed file");
    }
    return 0;
}
