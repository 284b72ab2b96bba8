#pragma once
// The instrument pane's jobs: listing a kind folder (or detecting the instrument at the root),
// and deleting the selected entries with the file-delete command ("*FD").
#include "resources/EquipmentListing.h"
#include "resources/ResourceJob.h"

#include <string>
#include <vector>

class EquipmentBrowseJob : public ResourceJob {
public:
    // A ListKind or Detect step of BrowseEquipmentItem.
    EquipmentBrowseJob(ResourceJobContext context, BrowseStep step)
        : ResourceJob(std::move(context)), m_step(std::move(step)) {}
    std::string Description() const override { return "Resource: equipment browse"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }

    // The pane's state after the job.
    EquipmentPaneState FinalState() const { return m_step.state; }
    // The job detects the instrument at the pane's root rather than listing a kind folder.
    bool Detects() const { return m_step.action == BrowseAction::Detect; }

private:
    void RunRoad() override;

    BrowseStep m_step;
};

class EquipmentDeleteJob : public ResourceJob {
public:
    // The kind folder listed last and the texts of the selected entries (".." row excluded).
    EquipmentDeleteJob(ResourceJobContext context, std::string kind,
                       std::vector<std::string> selected)
        : ResourceJob(std::move(context)), m_kind(std::move(kind)), m_names(std::move(selected)) {}
    std::string Description() const override { return "Resource: delete from equipment"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }

    bool DeleteSelectedOnEquipment();
    std::string BuildDeleteCommand(const std::string& paneText);
    bool SendDeleteCommand(const std::string& command, const std::string& paneText,
                           const std::string& extra);

    bool Succeeded() const { return m_succeeded; }

private:
    void RunRoad() override;

    std::string m_kind;
    std::vector<std::string> m_names;
    bool m_succeeded = false;
};

// Entries that a delete or receive refuses: the empty text, "..", "Equipment" and folder names.
bool IsRefusedEntryText(const std::string& text);
