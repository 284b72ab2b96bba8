#pragma once
// Saving the editor's text, on a job's thread: the text taken from the document is encoded,
// checked, and written through a temporary file that replaces the file only once it is whole.
// A stop leaves the file as it was. A file someone else changed since it was read is written
// over only when the user says so.
#include "core/FileStamp.h"
#include "core/Job.h"
#include "ui/editors/EditorText.h"

#include <optional>
#include <string>
#include <vector>

class TextFileSaveJob : public Job {
public:
    // `readStamp`: the file as it was read or last saved; nothing when the text did not come
    // from this path.
    TextFileSaveJob(std::string path, EditorTextSnapshot text, LineEnd lineEnd,
                    std::optional<FileStamp> readStamp);

    std::string Description() const override { return "Text file save"; }
    void Run(JobContext& context) override;

    enum class Result { Saved, Refused, Declined, Failed, Stopped };
    Result Outcome() const { return m_result; }
    const std::string& Path() const { return m_path; }
    // Refused: the characters the file cannot hold, each once.
    const std::vector<std::string>& Outside() const { return m_outside; }
    // Failed: the system's reason.
    const std::string& Failure() const { return m_failure; }
    // Saved: the file as written.
    const std::optional<FileStamp>& Stamp() const { return m_stamp; }

private:
    bool MayOverwrite(JobContext& context) const;
    void Write(JobContext& context, const std::string& bytes);

    std::string m_path;
    EditorTextSnapshot m_text;
    LineEnd m_lineEnd;
    std::optional<FileStamp> m_readStamp;
    Result m_result = Result::Failed;
    std::vector<std::string> m_outside;
    std::string m_failure;
    std::optional<FileStamp> m_stamp;
};
