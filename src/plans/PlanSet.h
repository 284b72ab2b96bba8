#pragma once
// Plan sets: .PRO scripts that send each listed plan's .CAN file (in the script's folder) with
// SENDRESOURCE, and that the editor reads back. The files are read and written on a job's thread
// (ReadPlanSet, WritePlanSet); what the page shows and reports happens on the GUI thread.
#include "core/ReplaceFile.h"
#include "plans/PlanStore.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What loading a plan set does to the page; each callback may be left empty.
struct PlanSetPage {
    std::function<void()> enableMenuBar;     // the parent window's menu bar
    std::function<void()> checkModifiable;   // the "Modifiable" radio
    std::function<void()> clearPage;         // ChannelPlanEditor::ClearPage (lists and edits)
    std::function<void(bool)> enableSaves;   // "Save one Plan" and "Save Plan Set"
    std::function<void()> uncheckPlanRadios; // Protected, Modifiable, Video, Center
    // Lists the plan just read into record `row`; gives the row's label.
    PlanStore::OnListed addPlanToList;
};

// Where each listed plan of a set lies, so that the set loads every plan it lists: a plan whose
// .CAN file is in the set's folder is named by that file; any other is written there with the
// set, under the name of its row.
struct PlanSetMember {
    std::string fileName;  // without ".CAN": the file the set's line names
    bool write = false;    // written into the set's folder with the set
    bool replaces = false; // and a file of that name is there already
};
struct PlanSetLayout {
    std::vector<PlanSetMember> members; // by row
    // Plans to be written under a name no file can have, or that another plan of the set takes.
    std::vector<std::string> unwritable;
};
PlanSetLayout LayOutPlanSet(const PlanStore& store, const std::vector<std::string>& rowLabels,
                            const std::string& path);
// GUI thread. A set with a plan that cannot be written is refused with a box naming them; before
// files are replaced the user is asked, and No writes nothing. False (reported) when nothing is to
// be written.
bool MayWritePlanSet(const PlanSetLayout& layout);

// The script's text (LF lines, Windows-1252) for the plan rows, whose labels are "(TER)" or
// "(SAT)" followed by the name, each line naming the file of its member.
std::string PlanSetText(const PlanStore& store, const std::vector<std::string>& rowLabels,
                        const PlanSetLayout& layout);

// Save Plan Set up to its file: refuses a set with an empty plan, asks for the path. Nothing when
// refused or cancelled (both reported).
std::optional<std::string> ChoosePlanSetToSave(const PlanStore& store,
                                               const std::vector<std::string>& rowLabels);
// A plan the set writes into its folder, copied for the job that writes it.
struct PlanSetPlanWrite {
    int row = 0;
    PlanRecord record;
    std::string path;
};
std::vector<PlanSetPlanWrite> PlanSetPlanWrites(const PlanStore& store, const PlanSetLayout& layout,
                                                const std::string& path);
// The plans written into the set's folder, then the set. Any thread; a plan that could not be
// written is reported as it fails, and the set is then not written.
struct PlanSetWrite {
    ReplaceResult written;
    std::vector<std::pair<int, std::string>> plansWritten; // row, path
    bool planFailed = false;
    std::vector<std::string> names; // the files the set names, without ".CAN"
};
PlanSetWrite WritePlanSet(const std::string& path, const std::string& text,
                          std::vector<PlanSetPlanWrite> plans, const PlanSetLayout& layout);
// GUI thread. False (with the system's error text + " : " + path in the message window and the
// log) when the file could not be written. Each plan written into the folder is named with its
// path and from now on lives in that file; each plan of the set is named as listed.
bool ReportPlanSetWrite(PlanStore& store, const std::string& path, const PlanSetWrite& write);
// All of it, here and now.
bool SavePlanSetTo(PlanStore& store, const std::vector<std::string>& rowLabels,
                   const std::string& path);

// One SENDRESOURCE line of a plan-set text (the first word matched with case).
struct PlanSetEntry {
    std::string name;       // the rest of the line up to its last "." as it stands
    std::string protection; // from the folder code after the extension; empty without one
};
std::vector<PlanSetEntry> PlanSetEntries(const std::string& text);
// The file name (without ".CAN") a plan line loads from the folder: its name as written, or, when
// no file has that name, the name without its blanks where such a file is there.
std::string PlanSetFileName(const std::string& folder, const std::string& name);

// Load Plan Set up to its file: enables the menu bar, checks "Modifiable", asks for the file.
// Nothing when cancelled (reported).
std::optional<std::string> ChoosePlanSetToLoad(const PlanSetPage& page);
// A plan set and the plans it names, read on a job's thread. Plans past those the store holds
// are not read.
struct PlanSetPlan {
    PlanSetEntry entry;
    std::string fileName;
    PlanFileRead read;
};
struct PlanSetRead {
    std::string failure; // the system's reason when the set itself could not be read
    std::vector<PlanSetPlan> plans;
};
PlanSetRead ReadPlanSet(const std::string& path,
                        const std::function<bool(size_t done, size_t total)>& onProgress = {});
// Lists a plan set read by a job, on the GUI thread, a few plans at a time if need be, so that a
// set of 255 plans need not hold the window for all of them at once.
class PlanSetListing {
public:
    PlanSetListing(PlanStore& store, std::string path, PlanSetRead read, PlanSetPage page);

    // A set that could not be read is reported and the plans stay; with unsaved plans text 109
    // is asked (Yes keeps everything); then the page and the store are cleared. False when
    // nothing is to be listed because of the file or the answer.
    bool Begin();
    // Lists up to `count` more plans, each protected or modifiable as its folder code says. True
    // once every plan is listed or the store is full, and the page finished.
    bool ListNext(size_t count);

private:
    PlanStore& m_store;
    std::string m_path;
    PlanSetRead m_read;
    PlanSetPage m_page;
    size_t m_next = 0;
};

// The whole listing at once. False when nothing was loaded because of the file or the answer.
bool ListPlanSet(PlanStore& store, const std::string& path, PlanSetRead read,
                 const PlanSetPage& page);
// Both, here and now.
bool LoadPlanSetFrom(PlanStore& store, const std::string& path, const PlanSetPage& page);
