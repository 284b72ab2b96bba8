// The file layer of the plan store: .CAN files read and written whole.
#include "plans/PlanStore.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/RegularFile.h"
#include "core/ReplaceFile.h"
#include "plans/ChannelPlanEditor.h"
#include "plans/PlanMessages.h"

#include <filesystem>
#include <system_error>

namespace {

// The file name without folder and without its last four characters (the extension).
std::string PlanNameOf(const std::string& path) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    return fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string{};
}

void ReportPlanFileProblem(const std::string& line) {
    AppendPlanEditorMessage(line + "\n");
    WriteLog(line);
}

// The system's text of a failed replace ("path: reason" gives "reason").
std::string ReplaceFailureText(const ReplaceResult& result) {
    const size_t separator = result.reason.rfind(": ");
    return separator == std::string::npos ? result.reason : result.reason.substr(separator + 2);
}

// A saved plan must survive a power cut; the image written for sending is read back at once
// and thrown away, so waiting for the disk would only stretch the gap between two plans.
ReplaceResult WriteToDisk(const std::string& path, const std::string& image,
                          Durability durability) {
    PendingFile file(path, durability);
    if (!file.IsOpen() || !file.Write(image)) {
        return file.Failure();
    }
    return file.Commit();
}

bool WriteImage(const std::string& path, const std::string& image,
                Durability durability = Durability::Flushed) {
    const ReplaceResult written = WriteToDisk(path, image, durability);
    if (!written) {
        ReportPlanFileProblem(ReplaceFailureText(written) + " : " + path);
        return false;
    }
    return true;
}

} // namespace

bool PlanStore::LoadPlanFile(const std::string& path, int index) {
    const std::string name = PlanNameOf(path);
    PlanRecord& record = Record(index);
    const WholeFile read = ReadRegularFile(path, kPlanMaxFileBytes);
    if (!read.failure.empty()) {
        ReportPlanFileProblem(read.failure + " : " + name + ".CAN");
        record.Clear();
        return false;
    }
    record.m_strFilePath = path;
    record.m_strProtection = "PROT";
    const PlanImageStatus status = DecodePlanImage(read.bytes, record);
    if (status != PlanImageStatus::Read) {
        ReportPlanFileProblem(PlanImageStatusText(status) + " : " + name + ".CAN");
        record.Clear();
        return false;
    }
    return true;
}

std::string PlanStore::SendImagePath() {
    return g_strUserFolder + "/BrantixFile/TEMP/temp.CAN";
}

bool PlanStore::SavePlanFile(int index, bool sending) {
    if (!sending) {
        const std::string path = ChannelPlanEditor::AskPlanSavePath();
        if (path.empty()) {
            AppendPlanEditorMessage(LanguageText(TextId::PlanSaveStopped) + "\n");
            WriteLog("User aborts save Plan");
            return true;
        }
        return SavePlanFileTo(index, path);
    }
    const std::optional<std::string> image = BuildPlanImage(index, true);
    if (!image) {
        return false;
    }
    const std::string path = SendImagePath();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return WriteImage(path, *image, Durability::Cached);
}

bool PlanStore::SavePlanFileTo(int index, const std::string& path) {
    const std::optional<std::string> image = BuildPlanImage(index, false);
    if (!image || !WriteImage(path, *image)) {
        return false;
    }
    AppendPlanEditorMessage(LanguageText(TextId::PlanSaved) + path + "\n");
    Record(index).m_bModified = false;
    WriteLog("Successfully saved the selected Plan : " + path);
    return true;
}
