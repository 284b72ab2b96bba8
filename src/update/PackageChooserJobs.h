#pragma once
// The package chooser's jobs: the server's firmware file list, and the download of one listed
// archive into the family's firmware folder, unpacked beside itself.
#include "core/Job.h"
#include "update/Downloader.h"

#include <string>
#include <vector>

class FileListJob : public Job {
public:
    enum class Verdict { Listed, NoServer, ServerProblem };

    std::string Description() const override { return "Firmware file list"; }
    void Run(JobContext& context) override;

    Verdict Result() const { return m_verdict; }
    // The plain file names of the reply, in order; names that are not are left out and logged.
    const std::vector<std::string>& Names() const { return m_names; }

private:
    Verdict m_verdict = Verdict::NoServer;
    std::vector<std::string> m_names;
};

class ArchiveFetchJob : public Job {
public:
    enum class Verdict { Unpacked, Aborted, DownloadFailed, UnpackFailed, WrongFamily };

    // The archive's address and its listed name (a plain file name).
    ArchiveFetchJob(std::string address, std::string name);

    std::string Description() const override { return "Firmware archive " + m_address; }
    void Run(JobContext& context) override;

    Verdict Result() const { return m_verdict; }
    // Where the archive was saved and the folder it was unpacked into.
    const std::string& ArchivePath() const { return m_archivePath; }
    std::string UnpackedFolder() const;

private:
    void Download(JobContext& context);
    void Unpack();

    std::string m_address;
    std::string m_name;
    std::string m_archivePath;
    Verdict m_verdict = Verdict::DownloadFailed;
};
