#pragma once
// The receive road: the selected entries of one kind folder of the instrument pane are copied
// into the matching folder of the local store, each in one frame with a length header.
#include "resources/ResourceJob.h"

#include <cstdint>
#include <string>
#include <vector>

class EquipmentToPcJob : public ResourceJob {
public:
    // The kind listed last and the selected entries (".." row excluded) with their listing data.
    EquipmentToPcJob(ResourceJobContext context, std::string kind, std::vector<PaneItem> selected)
        : ResourceJob(std::move(context)), m_kind(std::move(kind)), m_items(std::move(selected)) {}
    std::string Description() const override { return "Resource: equipment to PC"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    bool ReceiveEquipmentToPc();
    std::string BuildReceiveCommand(const PaneItem& item, const std::string& namePart,
                                    const std::string& tag, bool textTransfer);
    // The listed size plus 4 of the entry at the list index, which must be the named file; -1
    // when it cannot be had.
    int64_t QueryFileSize(const std::string& query, int listIndex, const std::string& name);
    std::string BuildIndexReceiveCommand(const std::string& videoName);

    bool Succeeded() const { return m_succeeded; }

private:
    void RunRoad() override;
    bool ReceiveOne(const PaneItem& item, const std::string& model, bool textTransfer);
    // The reader that judges a received file of the job's kind; none for most kinds.
    FrameContentCheck ReaderOfKind() const;
    void FinishSucceeded();
    void FinishFailed();
    void FinishStopped();

    std::string m_kind;
    std::vector<PaneItem> m_items;
    int64_t m_expectedSize = 0;
    std::string m_refusal; // the file the reader refused and why
    bool m_succeeded = false;
};

// Where a received file is stored, below the store root: the model folder, the kind folder and
// the name the command asks for (plans ".CAN", Datalogger ".dl", Carrier ".cr", Constellation
// ".con", other text receives ".csv").
std::string ReceivedFilePath(const std::string& root, const std::string& model,
                             const std::string& kind, const std::string& tag,
                             const std::string& command);

// The frame receive after "*?FL"/"*?CV": "Success", "Error", "Abort", "ErrXON", "ErrXOFF" or
// "ErrNAK". The length is the frame header's for plans and "CV" commands, else expectedSize. A
// file the reader refuses leaves its name and the reason in `refusal` when given.
std::string ResReceiveFile(IResourceView& view, int64_t expectedSize, const std::string& command,
                           const std::string& model, const std::string& tag,
                           const std::string& kind, const FrameContentCheck& reader,
                           std::string* refusal = nullptr);

// A plan's frame may announce at most this many bytes.
inline constexpr int64_t kPlanBufferBytes = 2097152;
