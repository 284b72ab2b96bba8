/*
 * Run encodes the text snapshot, then settles whether the file may be overwritten, then writes it;
 * each step starts only if the one before let it through. The result starts as Failed, so a path
 * that returns without setting it counts as a failure. The refused characters, the failure reason
 * and the new stamp are each filled in only on the path of their own result.
 */
#include "ui/editors/TextFileSave.h"

#include "core/EquipmentInfo.h"
#include "core/ReplaceFile.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr size_t kPieceBytes = 1 << 20;
// Encoding is the first tenth of the progress, writing the rest.
constexpr int kProgressSteps = 1000;
constexpr int kEncodeSteps = 100;

} // namespace

TextFileSaveJob::TextFileSaveJob(std::string path, EditorTextSnapshot text, LineEnd lineEnd,
                                 std::optional<FileStamp> readStamp)
    : m_path(std::move(path)), m_text(std::move(text)), m_lineEnd(lineEnd),
      m_readStamp(std::move(readStamp)) {}

void TextFileSaveJob::Run(JobContext& context) {
    EditorFileBytes file = FileBytesFromEditorText(m_text, m_lineEnd);
    // Drops the snapshot before the question and the writing, which need only the encoded bytes.
    m_text = {};
    context.Progress().Report({kEncodeSteps, kProgressSteps, {}, {}});
    if (!file.outside.empty()) {
        m_outside = std::move(file.outside);
        m_result = Result::Refused;
        return;
    }
    // Any answer but Yes comes back as false, so the stop flag decides whether this was a stop or
    // the user's refusal.
    if (!MayOverwrite(context)) {
        m_result = context.StopRequested() ? Result::Stopped : Result::Declined;
        return;
    }
    Write(context, file.bytes);
}

bool TextFileSaveJob::MayOverwrite(JobContext& context) const {
    if (!m_readStamp)
        return true;
    const std::optional<FileStamp> now = StampOfFile(m_path);
    if (!now || *now == *m_readStamp)
        return true;
    return context.Prompts().ShowMessage(LanguageText(TextId::FileChangedSinceOpened) + "\n" +
                                             m_path,
                                         LanguageText(TextId::TextEditor), BoxKind::Question,
                                         BoxButtons::YesNo) == BoxAnswer::Yes;
}

void TextFileSaveJob::Write(JobContext& context, const std::string& bytes) {
    PendingFile file(m_path);
    if (!file.IsOpen()) {
        m_failure = file.Failure().reason;
        return;
    }
    // The end test sits inside the loop so that a stop is looked for once more after the last
    // piece, just before the commit. With 2.5 MiB the pieces start at 0, 1 and 2 MiB, and the pass
    // at 3 MiB only checks and leaves. An empty text writes no piece but is still committed.
    for (size_t at = 0;; at += kPieceBytes) {
        if (context.StopRequested()) {
            file.Discard();
            m_result = Result::Stopped;
            return;
        }
        if (at >= bytes.size())
            break;
        if (!file.Write(std::string_view(bytes).substr(at, kPieceBytes))) {
            m_failure = file.Failure().reason;
            return;
        }
        const size_t done = std::min(bytes.size(), at + kPieceBytes);
        context.Progress().Report({ProgressStep(done, bytes.size(), kEncodeSteps, kProgressSteps),
                                   kProgressSteps,
                                   {},
                                   {}});
    }
    if (const ReplaceResult committed = file.Commit(); !committed) {
        m_failure = committed.reason;
        return;
    }
    // Taken after the commit, so that it describes the file now at the path.
    m_stamp = StampOfFile(m_path);
    m_result = Result::Saved;
}
