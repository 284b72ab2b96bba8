#pragma once
// The send road: the selected files of one kind folder of the local store go into the
// instrument's folder of that kind, in checksummed blocks after a "*FL"/"*LR" header, or, for
// VARDEX-II videos and screen captures, through BOOT mode at 230400 baud.
#include "resources/ResourceJob.h"

#include <cstdint>
#include <string>
#include <vector>

struct PcSelection {
    std::string model;              // "VARDEX", "VARDEX-II", "VARDEX-HD"
    std::string kind;               // the kind folder open in the PC pane
    std::string folder;             // the folder the PC pane shows
    std::vector<std::string> names; // the selected rows, ".." row excluded
};

class PcToEquipmentJob : public ResourceJob {
public:
    PcToEquipmentJob(ResourceJobContext context, PcSelection selection)
        : ResourceJob(std::move(context)), m_selection(std::move(selection)) {}
    std::string Description() const override { return "Resource: PC to equipment"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }

    bool SendSelectedFiles();
    std::string FolderCodeForKind();
    // False, after a box that names what it cannot hold, when the name cannot go on the wire.
    bool CheckNameCharacters(const std::string& name) const;
    bool CheckNameLength(const std::string& baseName) const;
    bool SendOneFile(const std::string& localPath, const std::string& fileName,
                     const std::string& folderCode);
    bool SendFileBlocks(uint64_t fileSize, uint32_t blockSize, const std::string& folderCode,
                        const std::string& baseName, const std::string& localPath);
    bool SendFileInBootMode(uint64_t fileSize, const std::string& fileName,
                            const std::string& instrumentFolder, const std::string& localPath);

    bool Succeeded() const { return m_succeeded; }

private:
    void RunRoad() override;
    bool CollectNames();
    bool SendIndexOf(const std::string& videoPath, const std::string& videoName);
    bool SendBlocks(const std::string& localPath, uint32_t blockSize, bool bootStyle,
                    const std::string& totalText);
    void EnterBootMode();
    void LeaveTransfer();
    void RestartInstrument();

    PcSelection m_selection;
    std::vector<std::string> m_names;
    size_t m_filesSent = 0;
    bool m_enteredBootMode = false;
    bool m_midFile = false; // a header was acknowledged and the file's blocks are not all sent
    bool m_succeeded = false;
};

// The two's complement of the 8-bit sum of the bytes.
uint8_t ResourceBlockChecksum(const unsigned char* bytes, size_t count);
// The header of a block send: "*FL" size(8) block(2) code base, or for codes "12" and "18"
// "*LR" size(8) block(4) and the instrument path in capitals; hexadecimal in lower case.
std::string SendHeader(uint64_t fileSize, uint32_t blockSize, const std::string& folderCode,
                       const std::string& baseName);
// The video pair test of the PC pane: ".ts" in the VARDEX-II folder, and in the VARDEX-HD folder
// when its index (the name followed by "i", any case) lies beside it; never ".tsi".
bool IsVideoFileListed(const std::string& fileName, const std::string& folder,
                       const std::string& model);
