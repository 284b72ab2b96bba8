#pragma once
// Every plan the editor lists, by its row in the plan list. The page owns one store for its
// lifetime; the GUI thread owns it. Jobs read and write files with stores of their own.
#include "plans/PlanFileCodec.h"
#include "plans/PlanRecord.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kMaxPlans = 255;

// A .CAN file read and decoded on a job's thread, not yet in the store.
struct PlanFileRead {
    std::string path;
    // Its channels in frequency order; nothing after a failure, a refused name or a stop.
    std::optional<PlanRecord> record;
    // The same plan again: what a discard of later changes brings back.
    PlanRecord keptCopy;
    // After a failure: the line that reports it ("reason : NAME.CAN").
    std::string problem;
    // The file's name holds characters a plan cannot store: the file is not read.
    bool nameRefused = false;

    // A plan with a band: the store lists it.
    bool Listable() const;
};
// Any thread; reports nothing. `onProgress(done, total)` runs as the file is read and decoded;
// false stops the reading.
PlanFileRead ReadPlanFile(const std::string& path,
                          const std::function<bool(size_t done, size_t total)>& onProgress = {});

class PlanStore {
public:
    PlanStore() = default;
    PlanStore(const PlanStore&) = delete;
    PlanStore& operator=(const PlanStore&) = delete;

    // Rows 0..PlanCount()-1 are listed; records past them are empty.
    int PlanCount() const { return m_planCount; }
    bool IsFull() const { return m_planCount >= kMaxPlans; }
    PlanRecord& Record(int index);
    const PlanRecord& Record(int index) const;

    // ---- Record operations (row numbers of the plan list) ----
    // A new plan at row PlanCount(): band "TER", no defaults, no protection, modified; sets
    // g_bPlanModified. -1 (and nothing changed) when 255 plans are listed: the caller reports
    // with RefuseNewPlan.
    int NewPlan();
    // Inserts the channel at row `row` of the plan (0..ChannelCount()).
    void AddChannel(int plan, int row, PlanChannel channel);
    void DeleteChannel(int plan, int row);
    // Exchanges two records whole, modified mark included (plan Up / Down).
    void SwapPlans(int first, int second);
    // Moves the plans below up one row; the last used slot becomes empty.
    void RemovePlan(int index);
    // Empties every listed record; the count becomes 0.
    void ClearAllPlans();
    void SetProtection(int index, std::string_view protection);
    // Marks the plan modified and sets g_bPlanModified.
    void MarkModified(int index);
    // g_bPlanModified = some listed record is modified (after a plan was deleted).
    void RecomputeModifiedFlag() const;

    // ---- The plans as they were last loaded, received or saved ----
    // Remembers `asKept`, a copy of the record as it stands now (made off the GUI thread for a
    // large plan), with its row label: what a discard brings back. The copy takes the record's
    // protection and file.
    void KeepPlan(int index, std::string rowLabel, PlanRecord asKept);
    // Discards every unsaved change: each listed plan goes back to what was kept of it, in its
    // row order; a plan never kept (a new one) is removed. Gives the row labels of the plans that
    // remain, in order, and clears g_bPlanModified.
    std::vector<std::string> RestoreKeptPlans();

    // ---- The one load step of every loader (Load one Plan, Load Plan Set, Receive Plans) ----
    enum class LoadStep { Listed, StoreFull, Failed, NoBand, NameRefused };
    // GUI thread, with a file read on a job's thread. With 255 plans: log "Cannot add more
    // Plans", error box and message text 294, StoreFull. A file whose name the plan cannot store
    // is refused (PlanNameFits): NameRefused. A failed read is reported: Failed. Otherwise the
    // record at the plan count: with a band it is counted, listed through onListed(row, path),
    // which gives the row's label, and kept as read (what a discard brings back); without a band
    // it is emptied again with a log line.
    using OnListed = std::function<std::string(int row, const std::string& path)>;
    LoadStep ListReadPlan(PlanFileRead read, const OnListed& onListed);
    // The same for a file read here and now; a full store reads nothing.
    LoadStep LoadNextPlan(const std::string& path, const OnListed& onListed);
    // The refusal of a plan past the 255th (log, box, message).
    static void RefuseNewPlan();

    // ---- Files (.CAN) ----
    // Puts what was read into record `index` (expected empty). False after a failed read: the
    // message window and the log say why and the record is empty.
    bool TakeReadPlan(PlanFileRead& read, int index);
    // The same for a file read here and now.
    bool LoadPlanFile(const std::string& path, int index);
    // Writes the plan for sending: checks every value against the connected instrument and
    // writes BrantixFile/TEMP/temp.CAN of the data folder; false after a refusal (already
    // reported).
    bool WriteSendImage(int index);
    // Writes the plan's file, replaced through a temporary name. Any thread, on a store that no
    // other thread changes meanwhile. A refusal or a failed write (with the system's error text)
    // is reported; a stop (onPiece gives false) leaves the file as it was and reports nothing.
    enum class WriteStep { Written, Refused, Stopped };
    WriteStep WritePlanFile(int index, const std::string& path,
                            const std::function<bool(size_t done, size_t total)>& onPiece = {});
    // After the write, on the GUI thread: text 508 with the path, a log line, and the plan no
    // longer counts as modified; the file is the plan's own from now on.
    void PlanSaved(int index, const std::string& path);
    // Both, here and now.
    bool SavePlanFileTo(int index, const std::string& path);
    // The whole image of the plan; empty after a refusal while sending.
    std::optional<std::string> BuildPlanImage(int index, bool sending);
    // Path of the image written for sending.
    static std::string SendImagePath();

    // ---- Writer steps, on the working buffer m_fileBuffer ----
    // Starts a new buffer with the header; its length, or -1 when a default was refused.
    int WritePlanHeader(int index, bool sending, int channelCount);
    // Each writes the 5-byte entry of its text at `position` of the buffer; the checked ones
    // return false (and write nothing) after a refusal while sending.
    bool EncodeStandard(int plan, int channel, size_t position, bool sending);
    bool EncodeColourSystem(int plan, int channel, size_t position, bool sending);
    void EncodeLnb(int plan, int channel, size_t position, bool sending);
    void EncodeSpectralInversion(int plan, int channel, size_t position, bool sending);
    bool EncodeCodeRate(int plan, int channel, size_t position, bool sending);
    bool EncodeConstellation(int plan, int channel, size_t position, bool sending);
    bool EncodeCarriers(int plan, int channel, size_t position, bool sending);
    void EncodeGuard(int plan, int channel, size_t position, bool sending);
    bool EncodeHeaderStandard(int plan, size_t position, bool sending);
    bool EncodeHeaderColourSystem(int plan, size_t position, bool sending);
    // Position of a header LNB text in the sorted LNB list (0 "13V LNB" ... 7 "EXTERNAL LNB");
    // -1 for other texts.
    static int HeaderLnbIndex(std::string_view lnbText);
    // One header entry applied to record `index`.
    void DecodeHeaderEntry(int index, const PlanEntry& entry);

    const std::string& FileBuffer() const { return m_fileBuffer; }

private:
    struct KeptPlan {
        PlanRecord record;
        std::string rowLabel;
    };

    std::array<PlanRecord, kMaxPlans + 1> m_records{};
    // Beside each record and moved with it.
    std::array<std::optional<KeptPlan>, kMaxPlans + 1> m_kept{};
    int m_planCount = 0;
    std::string m_fileBuffer;

    // The entries of one channel record, in record order, through the encoders.
    bool WriteChannelEntries(int plan, int channel, bool sending);
};
