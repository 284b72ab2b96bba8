#pragma once
// The package chooser's server side: the firmware file list reply and the archive addresses.
#include <string>
#include <string_view>
#include <vector>

// The reply split into names: every run of "<", "*" and ">" separates two names; empty names
// are skipped.
std::vector<std::string> SplitFileList(std::string_view reply);

struct FileListNames {
    std::vector<std::string> listed;  // plain file names, in reply order
    std::vector<std::string> refused; // names with a separator, "..", control characters
};
// The names the chooser may show and save under the firmware folder.
FileListNames ListableNames(const std::vector<std::string>& names);

// The parts of an archive address: Server.xml "14" (scheme) and "8" (host) form the root, then
// "9" and "10" (folders), then the name percent-encoded (PercentEncode).
struct ArchiveServer {
    std::string root;
    std::string folder;
};
std::string ArchiveAddressFor(const ArchiveServer& server, const std::string& name);

// The keys of Server.xml; VELMORA3_SERVER, when set, stands in for the root, as it does for
// the servlets' Server_Location.
ArchiveServer ConfiguredArchiveServer();
