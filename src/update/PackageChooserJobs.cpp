/*
 * Fetches the server's list of firmware files, and downloads and unpacks one archive. Each job
 * leaves its outcome in m_verdict, which the caller reads after Run. FileListJob sorts the reply
 * into server trouble or names and keeps only those that ListableNames accepts. ArchiveFetchJob
 * builds the archive path first, because both Download and UnpackedFolder rely on it, and starts
 * Unpack only after a complete download.
 */
#include "update/PackageChooserJobs.h"

#include "core/DayLog.h"
#include "core/FileNames.h"
#include "core/Settings.h"
#include "update/FirmwareDownload.h"
#include "update/PackageChooserRules.h"
#include "update/ServerQueries.h"
#include "update/ServerRules.h"
#include "update/Unpacker.h"

#include <algorithm>

namespace {

bool Contains(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

// An abort gives the code and text of an aborted operation, not those of the transfer it ended.
std::string DownloadFailedLine(const DownloadResult& result) {
    if (result.status == DownloadStatus::Aborted)
        return "Download failed.  Error = 0x80004004\n\nOperation aborted";
    // A failure without a reason text still gets a fixed sentence, so the log entry keeps its
    // form.
    return "Download failed.  Error = " + DownloadErrorCode(result) + "\n\n" +
           (result.reason.empty() ? std::string("No message available.") : result.reason);
}

} // namespace

void FileListJob::Run(JobContext&) {
    const std::string path(
        TrimWhitespace(GetClientSetting("Servlet_Path") + GetServerSetting("12")));
    const std::string reply(TrimWhitespace(QueryFirmwareFileList(path)));
    // No reply at all and a reply with the kServerError text are treated alike; this is tested
    // before the server's own "Myerror" answer.
    if (reply.empty() || Contains(reply, kServerError)) {
        WriteLog("Internet down or Server not available");
        m_verdict = Verdict::NoServer;
        return;
    }
    if (Contains(reply, "Myerror")) {
        WriteLog("Error while retrieving information from Server or problem in Server");
        m_verdict = Verdict::ServerProblem;
        return;
    }
    // Refused names are logged rather than dropped silently; they do not change the verdict, so a
    // list may be Listed and yet empty.
    FileListNames names = ListableNames(SplitFileList(reply));
    for (const std::string& refused : names.refused)
        WriteLog("Firmware file name from the server left out : " + refused);
    m_names = std::move(names.listed);
    m_verdict = Verdict::Listed;
}

ArchiveFetchJob::ArchiveFetchJob(std::string address, std::string name)
    : m_address(std::move(address)), m_name(std::move(name)) {}

// Worked out from m_archivePath, so it has a meaning only once Run has set that path.
std::string ArchiveFetchJob::UnpackedFolder() const {
    return UnpackFolder(m_archivePath);
}

void ArchiveFetchJob::Run(JobContext& context) {
    WriteLog("Downloading firmware file in Manual Update");
    const std::string folder = GetFirmwareFolder();
    // The name is joined to the folder below, and one with a separator could point outside it. A
    // missing firmware folder gives the same verdict, and in both cases nothing is downloaded.
    if (folder.empty() || !IsPlainFileName(m_name)) {
        m_verdict = Verdict::WrongFamily;
        return;
    }
    m_archivePath = folder + "/" + m_name;
    Download(context);
    // Download sets Unpacked as its mark of success; Unpack leaves it standing or replaces it with
    // its own failure.
    if (m_verdict == Verdict::Unpacked)
        Unpack();
}

void ArchiveFetchJob::Download(JobContext& context) {
    Downloader download(m_address, m_archivePath);
    // No real percentage is -1, so the first call is reported even at 0.
    int shownPercent = -1;
    download.SetProgress([&](uint64_t received, uint64_t total) {
        // 350 of 1000 bytes give 35. An unknown total (0) stays at 0 instead of dividing by zero,
        // and more bytes than announced are held at 100.
        const int percent =
            total ? static_cast<int>(std::min<uint64_t>(received * 100 / total, 100)) : 0;
        // Progress goes out only when the whole percentage changes: 350 and 355 of 1000 bytes make
        // one report.
        if (percent == shownPercent)
            return;
        shownPercent = percent;
        context.Progress().Report({percent, 100, {}, {}});
    });
    const DownloadResult result = download.Run();
    if (result) {
        m_verdict = Verdict::Unpacked;
        return;
    }
    if (result.status == DownloadStatus::Aborted) {
        m_verdict = Verdict::Aborted;
    } else {
        WriteLog("Problem in downloading firmware file in Manual Update");
        m_verdict = Verdict::DownloadFailed;
    }
    // Reached by an abort as well as by a failure, so both leave their code in the log.
    WriteLog(DownloadFailedLine(result));
}

// A failed unpacking keeps the archive, so it can be unpacked by hand.
void ArchiveFetchJob::Unpack() {
    WriteLog("Started unzipping file in Manual Update after downloading");
    const UnpackResult unpacked = UnpackArchive(m_archivePath, UnpackedFolder());
    // A stop is an abort by request, not a fault of the archive, so no unpacking error is logged.
    if (unpacked.status == UnpackStatus::Stopped) {
        m_verdict = Verdict::Aborted;
        return;
    }
    if (!unpacked) {
        WriteLog("Unable to unzip the downloaded firmware file");
        WriteLog(UnpackFailureText(unpacked));
        m_verdict = Verdict::UnpackFailed;
        return;
    }
    WriteLog("Successfully downloaded firmware file in Manual Update");
}
