#pragma once
// Files are replaced in one step: the new content goes to a temporary file beside the target
// (named as TemporaryPathFor names it), which takes the target's name only once it is whole. A
// failed or stopped write leaves the old file as it was and no half file under the target's name.
#include <string>
#include <string_view>

enum class ReplaceStatus {
    Replaced,
    // The target is not a plain writable file, or no temporary file could be made beside it.
    CannotOpen,
    // Writing, flushing or renaming failed.
    CannotWrite,
};

struct ReplaceResult {
    ReplaceStatus status = ReplaceStatus::Replaced;
    std::string reason;
    int error = 0; // errno of the failed step; 0 when no system call failed
    explicit operator bool() const { return status == ReplaceStatus::Replaced; }
};

// Writes the whole file. A symbolic link is written through; the target keeps its permissions.
ReplaceResult ReplaceFileContents(const std::string& target, std::string_view bytes);

// Whether the content reaches the disk before the rename. Settings must survive a power cut;
// a download or an unpacked file can be fetched again, and the flush would halve its speed.
enum class Durability { Flushed, Cached };

// For writers that produce their content piece by piece (downloads, unpacking, receives).
class PendingFile {
public:
    // The temporary file is made beside the target.
    explicit PendingFile(std::string target, Durability durability = Durability::Flushed);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False when the temporary file could not be made (the reason says why).
    bool IsOpen() const { return m_fd >= 0; }
    bool Write(std::string_view bytes);
    // The committed file carries no execute bit, also where the file it replaces had one.
    void NeverExecutable() { m_targetMode &= ~0111U; }
    // Flushes the content to disk and renames it over the target. After a failure nothing is
    // left under either name.
    ReplaceResult Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    const std::string& Target() const { return m_target; }
    const std::string& TemporaryPath() const { return m_temporary; }
    const ReplaceResult& Failure() const { return m_failure; }

private:
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    Durability m_durability;
    bool m_hadTarget = false;
    unsigned m_targetMode = 0;
    ReplaceResult m_failure;

    void Fail(ReplaceStatus status, const std::string& what);
};
