#pragma once
// The plan page's file work as jobs, so that the window stays free while plans and plan sets are
// read or written: each job works on what it was given and on stores of its own; the page lists
// and reports what it did once it has reported.
#include "core/Job.h"
#include "plans/PlanSet.h"
#include "plans/PlanStore.h"

#include <memory>
#include <string>
#include <vector>

// Load one Plan and Receive Plans: the files read in their order while the store still takes
// plans; the files after those are not read.
class PlanReadJob : public Job {
public:
    // `room`: how many more plans the store takes.
    PlanReadJob(std::vector<std::string> paths, int room);

    std::string Description() const override { return "Plan file read"; }
    void Run(JobContext& context) override;

    const std::vector<std::string>& Paths() const { return m_paths; }
    // One for each path read, in order.
    std::vector<PlanFileRead>& Reads() { return m_reads; }

private:
    std::vector<std::string> m_paths;
    int m_room;
    std::vector<PlanFileRead> m_reads;
};

// Save one Plan: a copy of the plan, taken when the job is made, written to its file.
class PlanSaveJob : public Job {
public:
    PlanSaveJob(const PlanRecord& plan, std::string path);
    ~PlanSaveJob() override;

    std::string Description() const override { return "Plan file save"; }
    void Run(JobContext& context) override;

    const std::string& Path() const { return m_path; }
    PlanStore::WriteStep Outcome() const { return m_outcome; }
    // The plan as written.
    PlanRecord& Written();

private:
    std::unique_ptr<PlanStore> m_copy;
    std::string m_path;
    PlanStore::WriteStep m_outcome = PlanStore::WriteStep::Stopped;
};

// Load Plan Set: the set and the plans it names.
class PlanSetReadJob : public Job {
public:
    explicit PlanSetReadJob(std::string path) : m_path(std::move(path)) {}

    std::string Description() const override { return "Plan set read"; }
    void Run(JobContext& context) override;

    const std::string& Path() const { return m_path; }
    PlanSetRead& Read() { return m_read; }

private:
    std::string m_path;
    PlanSetRead m_read;
};

// Save Plan Set: the set's text written.
class PlanSetWriteJob : public Job {
public:
    PlanSetWriteJob(std::string path, std::string text, std::vector<PlanSetPlanWrite> plans,
                    PlanSetLayout layout);

    std::string Description() const override { return "Plan set write"; }
    void Run(JobContext& context) override;

    const std::string& Path() const { return m_path; }
    const PlanSetWrite& Write() const { return m_write; }

private:
    std::string m_path;
    std::string m_text;
    std::vector<PlanSetPlanWrite> m_plans;
    PlanSetLayout m_layout;
    PlanSetWrite m_write;
};
