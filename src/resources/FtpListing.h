#pragma once
// The entries of an FTP LIST reply, in the Unix and the DOS form. Lines that are neither are
// skipped; the dots entries are passed over; a name that is not one plain file name is left out,
// so no server name becomes a path outside its folder; an entry whose size does not fit 64 bits
// is left out. Nothing here throws, whatever the reply holds.
#include <cstdint>
#include <string>
#include <vector>

struct FtpEntry {
    std::string name;
    bool isFolder = false;
    uint64_t length = 0;
};

// What a listing left out: one day-log line for each reason, with the count and the first line
// or name (control characters made visible).
using ListingLeftOut = std::vector<std::string>;

std::vector<FtpEntry> ParseFtpListing(const std::string& listing,
                                      ListingLeftOut* leftOut = nullptr);

// The three listing rules of the server pane.
enum class ServerListingRule {
    ModelRoot,    // a model account's root, and the listing after going up: every file, no
                  // Bitmap, DiSEqC, Fonts or Sound folder
    OpenedFolder, // a folder opened by double-click: every folder, no ".bak" file, VARDEX-HD
                  // videos only with their index, never the index
};

// The first-level folder of a VARDEX-HD server path is a video folder: its name begins with
// "video" in any case. Its listing pairs the videos with their index files.
bool IsHdVideoFolder(const std::string& serverPath, bool hdModel);
// A VARDEX-HD server folder whose last folder is named "video" in any case: a video downloaded
// from there brings its index file.
bool IsHdVideoDownloadFolder(const std::string& serverPath, bool hdModel);
// The entries a listing shows under its rule.
std::vector<FtpEntry> ShownEntries(const std::vector<FtpEntry>& entries, ServerListingRule rule,
                                   bool hdVideoFolder);
// The index of a video in a listing: the video's name followed by "i", in any case.
const FtpEntry* FindVideoIndex(const std::vector<FtpEntry>& entries, const std::string& video);
