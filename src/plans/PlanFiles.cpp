// The file layer of the plan store: .CAN files read and written whole.
#include "plans/PlanStore.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/RegularFile.h"
#include "core/ReplaceFile.h"
#include "plans/ChannelPlanEditor.h"
#include "plans/PlanMessages.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

struct FileRead {
    std::string bytes;
    std::string failure; // the system's error text; empty when read
};

std::string SystemErrorText(int error) {
    return std::error_code(error, std::system_category()).message();
}

// A look at the path (a FIFO would hold the open for ever), one open, one size check, one read.
FileRead ReadWholeFile(const std::string& path) {
    FileRead read;
    read.failure = RegularFileProblem(path);
    if (!read.failure.empty()) {
        return read;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        read.failure = SystemErrorText(errno);
        return read;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        read.failure = SystemErrorText(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    } else if (static_cast<unsigned long long>(status.st_size) > kPlanMaxFileBytes) {
        read.failure = SystemErrorText(EFBIG);
    } else {
        read.bytes.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < read.bytes.size()) {
            const ssize_t got = ::read(fd, read.bytes.data() + done, read.bytes.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                read.failure = SystemErrorText(got < 0 ? errno : EIO);
                break;
            }
            done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    return read;
}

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
    const FileRead read = ReadWholeFile(path);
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
