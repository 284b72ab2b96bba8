#pragma once
// Plan sets: .PRO scripts that send each listed plan's .CAN file (in the script's folder) with
// SENDRESOURCE, and that the editor reads back.
#include <functional>
#include <string>
#include <vector>

class PlanStore;

// What loading a plan set does to the page; each callback may be left empty.
struct PlanSetPage {
    std::function<void()> enableMenuBar;     // the parent window's menu bar
    std::function<void()> checkModifiable;   // the "Modifiable" radio
    std::function<void()> clearPage;         // ChannelPlanEditor::ClearPage (lists and edits)
    std::function<void(bool)> enableSaves;   // "Save one Plan" and "Save Plan Set"
    std::function<void()> uncheckPlanRadios; // Protected, Modifiable, Video, Center
    std::function<void(int row, const std::string& path)> addPlanToList;
};

// The script's text (LF lines, Windows-1252) for the plan rows, whose labels are "(TER)" or
// "(SAT)" followed by the name.
std::string PlanSetText(const PlanStore& store, const std::vector<std::string>& rowLabels);

// Save Plan Set: refuses a set with an empty plan, asks for the path, writes it.
bool SavePlanSet(const PlanStore& store, const std::vector<std::string>& rowLabels);
// From the point where the path is known. False (with the system's error text + " : " + path in
// the message window and the log) when the file cannot be written. Each plan is then named as
// listed, or, when its .CAN is not in the set's folder, as one the set cannot load.
bool SavePlanSetTo(const PlanStore& store, const std::vector<std::string>& rowLabels,
                   const std::string& path);

// Load Plan Set: asks for the file, then LoadPlanSetFrom.
void LoadPlanSet(PlanStore& store, const PlanSetPage& page);
// Reads the file first (a failure is reported and the plans stay); with unsaved plans asks text
// 109 (Yes keeps everything); then clears the page and the store and loads each SENDRESOURCE
// plan, protected or modifiable as its folder code says. False when nothing was loaded because of
// the file or the answer.
bool LoadPlanSetFrom(PlanStore& store, const std::string& path, const PlanSetPage& page);

// One SENDRESOURCE line of a plan-set text (the first word matched with case).
struct PlanSetEntry {
    std::string name;       // the rest of the line up to its last "." as it stands
    std::string protection; // from the folder code after the extension; empty without one
};
std::vector<PlanSetEntry> PlanSetEntries(const std::string& text);
// The file name (without ".CAN") a plan line loads from the folder: its name as written, or, when
// no file has that name, the name without its blanks where such a file is there.
std::string PlanSetFileName(const std::string& folder, const std::string& name);
