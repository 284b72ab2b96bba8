/*
 * Holds the plans of the list in fixed slots: m_planCount divides the listed rows from the empty
 * ones, and m_kept carries, slot for slot, the copy a discard goes back to. A loaded plan first
 * goes into the slot at m_planCount, is counted once its band is accepted, then listed and kept.
 * AddChannel and DeleteChannel set no modified mark, so MarkModified has to follow them:
 * RestoreKeptPlans copies channels back just for marked records.
 */
#include "plans/PlanStore.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "plans/PlanMessages.h"
#include "plans/PlanNames.h"
#include "plans/PlanRows.h"

#include <stdexcept>
#include <utility>

// Slot 255, one past the last possible plan, is valid here. Anything beyond throws
// std::out_of_range, and so does a negative index, which the cast turns into a huge one. Whether
// the row is listed is not checked.
PlanRecord& PlanStore::Record(int index) {
    return m_records.at(static_cast<size_t>(index));
}

const PlanRecord& PlanStore::Record(int index) const {
    return m_records.at(static_cast<size_t>(index));
}

int PlanStore::NewPlan() {
    if (IsFull()) {
        return -1;
    }
    const int index = m_planCount++;
    PlanRecord& record = Record(index);
    record.Clear();
    // Without a kept copy the plan counts as new, and RestoreKeptPlans drops it.
    m_kept.at(static_cast<size_t>(index)).reset();
    record.m_strBand = "TER";
    MarkModified(index);
    return index;
}

void PlanStore::AddChannel(int plan, int row, PlanChannel channel) {
    std::vector<PlanChannel>& channels = Record(plan).m_channels;
    // A row equal to the channel count is accepted and appends; DeleteChannel refuses it, as no
    // channel stands there.
    if (row < 0 || static_cast<size_t>(row) > channels.size()) {
        throw std::out_of_range("channel row outside the plan");
    }
    channels.insert(channels.begin() + row, std::move(channel));
}

void PlanStore::DeleteChannel(int plan, int row) {
    std::vector<PlanChannel>& channels = Record(plan).m_channels;
    if (row < 0 || static_cast<size_t>(row) >= channels.size()) {
        throw std::out_of_range("channel row outside the plan");
    }
    channels.erase(channels.begin() + row);
}

void PlanStore::SwapPlans(int first, int second) {
    std::swap(Record(first), Record(second));
    std::swap(m_kept.at(static_cast<size_t>(first)), m_kept.at(static_cast<size_t>(second)));
}

void PlanStore::RemovePlan(int index) {
    if (index < 0 || index >= m_planCount) {
        throw std::out_of_range("plan row outside the list");
    }
    // The empty record after the last plan lands in the last used slot.
    for (int k = index; k < m_planCount; ++k) {
        // With 3 plans and index 1, row 2 moves to 1 and the empty slot 3 to 2. With 255 plans the
        // last step reads slot 255, which is why the arrays hold kMaxPlans + 1.
        Record(k) = std::move(Record(k + 1));
        m_kept[static_cast<size_t>(k)] = std::move(m_kept[static_cast<size_t>(k + 1)]);
    }
    Record(m_planCount).Clear();
    // A moved-from optional still counts as holding a value, so the slot has to be reset.
    m_kept[static_cast<size_t>(m_planCount)].reset();
    --m_planCount;
}

void PlanStore::ClearAllPlans() {
    for (int k = 0; k < m_planCount; ++k) {
        Record(k).Clear();
        m_kept[static_cast<size_t>(k)].reset();
    }
    m_planCount = 0;
}

// Leaves m_bModified alone, which is why RestoreKeptPlans puts the protection back on unmodified
// records too.
void PlanStore::SetProtection(int index, std::string_view protection) {
    Record(index).m_strProtection = std::string(protection);
}

void PlanStore::MarkModified(int index) {
    Record(index).m_bModified = true;
    g_bPlanModified = true;
}

void PlanStore::RecomputeModifiedFlag() const {
    bool modified = false;
    for (int k = 0; k < m_planCount; ++k) {
        modified = modified || Record(k).m_bModified;
    }
    g_bPlanModified = modified;
}

void PlanStore::KeepPlan(int index, std::string rowLabel, PlanRecord asKept) {
    asKept.m_strProtection = Record(index).m_strProtection;
    asKept.m_strFilePath = Record(index).m_strFilePath;
    asKept.m_bModified = false;
    m_kept.at(static_cast<size_t>(index)) = KeptPlan{std::move(asKept), std::move(rowLabel)};
}

std::vector<std::string> PlanStore::RestoreKeptPlans() {
    std::vector<std::string> labels;
    int remaining = 0;
    for (int k = 0; k < m_planCount; ++k) {
        const std::optional<KeptPlan>& kept = m_kept[static_cast<size_t>(k)];
        if (!kept) {
            continue;
        }
        PlanRecord& record = Record(k);
        // An unmodified record holds its kept channels already: only the protection may differ.
        if (record.m_bModified) {
            // Copied, not moved, so that the same copy serves the next discard. KeepPlan stored it
            // with m_bModified false, so the mark goes as well.
            record = kept->record;
        } else {
            record.m_strProtection = kept->record.m_strProtection;
        }
        labels.push_back(kept->rowLabel);
        // Closes the gaps left by plans never kept: with rows 0 and 2 kept and row 1 new, row 2
        // changes places with row 1, and the new plan ends in row 2, where the loop below empties
        // it. The label is taken first because the swap changes what `kept` refers to.
        SwapPlans(remaining++, k);
    }
    for (int k = remaining; k < m_planCount; ++k) {
        Record(k).Clear();
        m_kept[static_cast<size_t>(k)].reset();
    }
    m_planCount = remaining;
    g_bPlanModified = false;
    return labels;
}

void PlanStore::RefuseNewPlan() {
    WriteLog("Cannot add more Plans");
    const std::string text = LanguageText(TextId::CannotAddMorePlans);
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    AppendPlanEditorMessage(text + "\n");
}

PlanStore::LoadStep PlanStore::ListReadPlan(PlanFileRead read, const OnListed& onListed) {
    if (IsFull()) {
        RefuseNewPlan();
        return LoadStep::StoreFull;
    }
    if (read.nameRefused) {
        // Called for its handling of a name that does not fit; the result is not needed.
        PlanNameFits(PlanNameFromFile(read.path).name);
        return LoadStep::NameRefused;
    }
    const int index = m_planCount;
    if (!TakeReadPlan(read, index)) {
        return LoadStep::Failed;
    }
    if (Record(index).m_strBand != "TER" && Record(index).m_strBand != "SAT") {
        // Emptied so that it never mixes into the next load of the same record.
        Record(index).Clear();
        WriteLog("Channel plan without band not listed : " + read.path);
        return LoadStep::NoBand;
    }
    // Counted before onListed runs, so the callback finds the row already listed. KeepPlan comes
    // last because it needs the label, and it takes the protection and path as the callback left
    // them.
    ++m_planCount;
    const std::string label = onListed ? onListed(index, read.path) : std::string();
    KeepPlan(index, label, std::move(read.keptCopy));
    return LoadStep::Listed;
}

PlanStore::LoadStep PlanStore::LoadNextPlan(const std::string& path, const OnListed& onListed) {
    // Checked before ReadPlanFile so that a full store costs no file access; ListReadPlan checks
    // again for callers that come with a file already read.
    if (IsFull()) {
        RefuseNewPlan();
        return LoadStep::StoreFull;
    }
    return ListReadPlan(ReadPlanFile(path), onListed);
}
