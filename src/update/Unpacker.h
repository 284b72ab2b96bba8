#pragma once
// Unpacks a ZIP archive (minizip) into a folder. Every entry name is checked before anything is
// written: "\" counts as a separator, and one absolute name, drive letter, ".." component or
// symbolic link refuses the whole archive. Sub-folders are created; each file is streamed in
// chunks to a temporary name and renamed over an existing file only when its CRC matched; entry
// times are applied. A CRC error, a truncated or unreadable archive fails; no half-written file
// is left. A stop request of the thread's job ends it between chunks.
#include <string>
#include <string_view>

enum class UnpackStatus {
    Unpacked,
    NotAnArchive, // cannot be opened as a ZIP archive
    UnsafeEntry,  // a name that would land outside the folder, or a symbolic link
    Corrupt,      // CRC error, truncation or a damaged entry
    CannotWrite,  // a folder or file could not be made
    Stopped,
};

struct UnpackResult {
    UnpackStatus status = UnpackStatus::Unpacked;
    std::string entry;  // the entry concerned, when one is
    std::string reason; // in English; empty when unpacked
    size_t files = 0;   // files written
    explicit operator bool() const { return status == UnpackStatus::Unpacked; }
};

UnpackResult UnpackArchive(const std::string& archivePath, const std::string& folder);

// The relative path ("/" separators) an entry name may be written to, or empty when it must be
// refused: empty name, absolute ("/" or "\" first), drive letter ("C:"), a ".." component.
// "." and empty components are dropped; a folder entry keeps its final "/".
std::string SafeEntryPath(std::string_view entryName);
