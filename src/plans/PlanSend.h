#pragma once
// Sending plans to the instrument: each plan is written as BrantixFile/TEMP/temp.CAN with the
// compatibility checks, announced with "*FL" and uploaded in 51-byte blocks. Runs on a job's
// thread with the link leased; reports through the day log, Prompts() and the plan editor's
// message window and progress bar.
#include <functional>
#include <string>
#include <vector>

class PlanStore;

// One plan of a run: its record, the name of its row, its band and protection tag.
struct PlanToSend {
    int record = -1;
    std::string name;
    std::string band;
    std::string tag;
};

// The name as the instrument keeps it: the first non-empty of the first three "."-separated
// parts of the trimmed name, trimmed.
std::string InstrumentPlanName(const std::string& name);

// The announcement and every block of the file; true when all were acknowledged.
bool UploadPlanFile(const std::string& folderCode, const std::string& name,
                    const std::string& path);

// Sends the plans in order; the first failure ends the run (the plans sent stay sent, and the
// temporary file of the failed one stays on disk). True when all were sent. `onPlan`, when given,
// hears the index of each plan just before it is written, so that its row can be shown.
bool SendPlans(PlanStore& store, std::vector<PlanToSend> plans,
               const std::function<void(size_t index)>& onPlan = {});
