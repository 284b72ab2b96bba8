#include "ui/advanced/PlanSendJob.h"

#include "plans/PlanStore.h"

PlanSendJob::PlanSendJob(const PlanStore& store, std::vector<PlanToSend> plans,
                         std::function<void(size_t index)> onPlan)
    : m_snapshot(std::make_unique<PlanStore>()), m_plans(std::move(plans)),
      m_onPlan(std::move(onPlan)) {
    // The sender reads records by index only: the copy keeps each plan at its own index.
    for (const PlanToSend& plan : m_plans)
        m_snapshot->Record(plan.record) = store.Record(plan.record);
}

PlanSendJob::~PlanSendJob() = default;

void PlanSendJob::Run(JobContext&) {
    sent = SendPlans(*m_snapshot, m_plans, m_onPlan);
}
