#pragma once
// The entries of an FTP LIST reply, in the Unix and the DOS form. Lines that are neither are
// skipped and logged; the dots entries are passed over; a name that is not one plain file name
// is left out with a log line, so no server name becomes a path outside its folder.
#include <cstdint>
#include <string>
#include <vector>

struct FtpEntry {
    std::string name;
    bool isFolder = false;
    uint64_t length = 0;
};

std::vector<FtpEntry> ParseFtpListing(const std::string& listing);

// The three listing rules of the server pane.
enum class ServerListingRule {
    ModelRoot,    // a model account's root, and the listing after going up: every file, no
                  // Bitmap, DiSEqC, Fonts or Sound folder
    OpenedFolder, // a folder opened by double-click: every folder, no ".bak" file, VARDEX-HD
                  // videos only with their index, never the index
};

// The first-level folder of a VARDEX-HD server path is a video folder: its name begins with
// "video" in any case.
bool IsHdVideoFolder(const std::string& serverPath, bool hdModel);
// The entries a listing shows under its rule.
std::vector<FtpEntry> ShownEntries(const std::vector<FtpEntry>& entries, ServerListingRule rule,
                                   bool hdVideoFolder);
// The index of a video in a listing: the video's name followed by "i", in any case.
const FtpEntry* FindVideoIndex(const std::vector<FtpEntry>& entries, const std::string& video);
