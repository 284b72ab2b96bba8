// The file layer of the plan store: .CAN files read and written whole.
#include "plans/PlanStore.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "core/WholeFileRead.h"
#include "plans/PlanListOrder.h"
#include "plans/PlanMessages.h"
#include "plans/PlanRows.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// Reading is the first tenth of a file's progress, decoding the rest.
constexpr size_t kReadShare = 10;
// A stop can take effect only between pieces. The largest good plan, 5,308,363 bytes, takes six of
// them.
constexpr size_t kWritePieceBytes = 1 << 20;

// The file name without folder and without its last four characters (the extension).
std::string PlanNameOf(const std::string& path) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    // Cuts by length, not at the dot: "north.CAN" gives "north", while a name of four characters
    // or fewer gives an empty text.
    return fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string{};
}

void ReportPlanFileProblem(const std::string& line) {
    AppendPlanEditorMessage(line + "\n");
    WriteLog(line);
}

// The system's text of a failed replace ("path: reason" gives "reason").
std::string ReplaceFailureText(const ReplaceResult& result) {
    // The last ": " is taken, so one inside the path does not cut the reason short. Without any,
    // the whole reason is used.
    const size_t separator = result.reason.rfind(": ");
    return separator == std::string::npos ? result.reason : result.reason.substr(separator + 2);
}

// A saved plan must survive a power cut; the image written for sending is read back at once
// and thrown away, so waiting for the disk would only stretch the gap between two plans.
enum class Written { Whole, Failed, Stopped };
// Pieces go to a pending file, and Commit puts it in place of the target only after the last one.
// A failure is reported here, so callers only pass on the outcome.
Written WriteToDisk(const std::string& path, std::string_view image, Durability durability,
                    const std::function<bool(size_t done, size_t total)>& onPiece) {
    PendingFile file(path, durability);
    bool written = file.IsOpen();
    for (size_t at = 0; written && at < image.size(); at += kWritePieceBytes) {
        written = file.Write(image.substr(at, kWritePieceBytes));
        const size_t done = std::min(image.size(), at + kWritePieceBytes);
        // Asked after the last piece too, so a stop at that point still comes before Commit.
        if (written && onPiece && !onPiece(done, image.size())) {
            return Written::Stopped; // the temporary file goes with `file`
        }
    }
    const ReplaceResult result = written ? file.Commit() : file.Failure();
    if (!result) {
        ReportPlanFileProblem(ReplaceFailureText(result) + " : " + path);
        return Written::Failed;
    }
    return Written::Whole;
}

} // namespace

// Works without a store, so it can run inside a job; TakeReadPlan moves the result into one later.
// The outcome shows in the fields: nameRefused, a problem text, a record, or none of these when
// the reading was stopped.
PlanFileRead ReadPlanFile(const std::string& path,
                          const std::function<bool(size_t done, size_t total)>& onProgress) {
    PlanFileRead read;
    read.path = path;
    if (!CharactersOutsideCp1252(PlanNameFromFile(path).name).empty()) {
        read.nameRefused = true;
        return read;
    }
    const std::string name = PlanNameOf(path);
    const auto progress = [&](size_t done, size_t total, size_t firstShare, size_t share) {
        // Maps a stage's progress to percent of the file: decoding at 3 of 4 gives 10 + 3 * 90 / 4
        // = 77. A total of 0 counts as a finished stage, which also avoids dividing by zero.
        // Without a callback the answer is true, so nothing stops the read.
        return !onProgress ||
               onProgress(firstShare + (total == 0 ? share : done * share / total), 100);
    };
    const WholeFileRead file =
        ReadWholeFile(path, kPlanMaxFileBytes, [&](size_t done, size_t total) {
            return progress(done, total, 0, kReadShare);
        });
    if (!file.failure.empty()) {
        read.problem = file.failure + " : " + name + ".CAN";
        return read;
    }
    if (file.stopped) {
        return read;
    }
    // Kept local because a failed or stopped decode leaves the channels read so far in it; they
    // are dropped on return.
    PlanRecord record;
    record.m_strFilePath = path;
    record.m_strProtection = "PROT";
    const PlanImageStatus status =
        DecodePlanImage(file.bytes, record, [&](size_t done, size_t total) {
            return progress(done, total, kReadShare, 100 - kReadShare);
        });
    if (status == PlanImageStatus::Stopped) {
        return read;
    }
    if (status != PlanImageStatus::Read) {
        read.problem = PlanImageStatusText(status) + " : " + name + ".CAN";
        return read;
    }
    // Sorting comes before the copy so that keptCopy and record hold the same channel order, and
    // the copy comes before record is moved away.
    SortChannelsByFrequency(record);
    read.keptCopy = record;
    read.record = std::move(record);
    return read;
}

// A plan whose kind byte is neither 5 nor 7 still decodes and has a record, but gets no band, so
// the band has to be checked as well.
bool PlanFileRead::Listable() const {
    return record && (record->m_strBand == "TER" || record->m_strBand == "SAT");
}

bool PlanStore::TakeReadPlan(PlanFileRead& read, int index) {
    PlanRecord& record = Record(index);
    if (!read.record) {
        ReportPlanFileProblem(read.problem);
        record.Clear();
        return false;
    }
    record = std::move(*read.record);
    // A moved-from optional still counts as filled. The reset makes a second call with the same
    // read take the branch above instead of storing an emptied record.
    read.record.reset();
    return true;
}

bool PlanStore::LoadPlanFile(const std::string& path, int index) {
    PlanFileRead read = ReadPlanFile(path);
    return TakeReadPlan(read, index);
}

std::string PlanStore::SendImagePath() {
    return g_strUserFolder + "/BrantixFile/TEMP/temp.CAN";
}

bool PlanStore::WriteSendImage(int index) {
    const std::optional<std::string> image = BuildPlanImage(index, true);
    if (!image) {
        return false;
    }
    const std::string path = SendImagePath();
    // A folder that cannot be made shows up as a failed write just below, where it is reported.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return WriteToDisk(path, *image, Durability::Cached, {}) == Written::Whole;
}

// Leaves the plan's modified flag and path alone; PlanSaved sets them and must be called only
// after Written. Refused covers both a plan that gives no image and a failed write.
PlanStore::WriteStep
PlanStore::WritePlanFile(int index, const std::string& path,
                         const std::function<bool(size_t done, size_t total)>& onPiece) {
    const std::optional<std::string> image = BuildPlanImage(index, false);
    if (!image) {
        return WriteStep::Refused;
    }
    switch (WriteToDisk(path, *image, Durability::Flushed, onPiece)) {
    case Written::Whole:
        return WriteStep::Written;
    case Written::Stopped:
        return WriteStep::Stopped;
    case Written::Failed:
        break;
    }
    return WriteStep::Refused;
}

void PlanStore::PlanSaved(int index, const std::string& path) {
    AppendPlanEditorMessage(LanguageText(TextId::PlanSaved) + path + "\n");
    Record(index).m_bModified = false;
    Record(index).m_strFilePath = path;
    WriteLog("Successfully saved the selected Plan : " + path);
}

bool PlanStore::SavePlanFileTo(int index, const std::string& path) {
    // No callback is passed, so Stopped cannot occur here. On false the plan keeps its modified
    // flag and its old path.
    if (WritePlanFile(index, path) != WriteStep::Written) {
        return false;
    }
    PlanSaved(index, path);
    return true;
}
