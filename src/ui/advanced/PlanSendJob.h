#pragma once
// One run of Send one Plan or Send all Plans. The plans go from a copy of their records taken
// when the run starts, so nothing the GUI thread does to the page's store meanwhile reaches a
// plan on its way to the instrument.
#include "core/Job.h"
#include "plans/PlanSend.h"

#include <functional>
#include <memory>
#include <vector>

class PlanStore;

class PlanSendJob : public Job {
public:
    // `onPlan` runs on the job's thread with the index of each plan before it is sent.
    PlanSendJob(const PlanStore& store, std::vector<PlanToSend> plans,
                std::function<void(size_t index)> onPlan = {});
    ~PlanSendJob() override;

    std::string Description() const override { return "Plan send"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    // True when every plan was acknowledged.
    bool sent = false;

private:
    std::unique_ptr<PlanStore> m_snapshot;
    std::vector<PlanToSend> m_plans;
    std::function<void(size_t)> m_onPlan;
};
