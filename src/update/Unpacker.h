#pragma once
// Unpacks a ZIP archive (minizip) into a folder. Every entry name is checked before anything is
// written: "\" counts as a separator, and one absolute name, drive letter, ".." component or
// symbolic link refuses the whole archive; so do declared sizes and counts beyond the bounds of
// the timing table (LinkTiming::unpackLimitBytes for the sum, unpackRatioLimit per entry,
// unpackMaxEntries for the files and folders made). The entries go to a new temporary folder
// beside the target (TemporaryPathFor), with their sub-folders and times; only when every entry
// is whole does it take the target's place, replacing an old folder of that name whole (never
// merging with it). A CRC error, a truncated or unreadable archive, an entry that grows past its
// declared size, a stop request of the thread's job (looked at for every entry and between
// chunks) or any failure leaves the old folder as it was and no temporary folder, except the part
// of one that a stop left no time to remove (LinkTiming::stoppedCleanupMs).
#include <string>
#include <string_view>

enum class UnpackStatus {
    Unpacked,
    NotAnArchive, // cannot be opened as a ZIP archive
    UnsafeEntry,  // a name that would land outside the folder, or a symbolic link
    TooLarge,     // declares or holds more than the bounds allow
    Corrupt,      // CRC error, truncation or a damaged entry
    CannotWrite,  // a folder or file could not be made, or the folder not put in place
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

// Why an unpacking failed, for the day log: the entry concerned (when one is), " : ", the reason.
std::string UnpackFailureText(const UnpackResult& result);

// The relative path ("/" separators) an entry name may be written to, or empty when it must be
// refused: empty name, absolute ("/" or "\" first), drive letter ("C:"), a ".." component, a
// component of the temporaries' form (TemporaryNames.h).
// "." and empty components are dropped; a folder entry keeps its final "/".
std::string SafeEntryPath(std::string_view entryName);
