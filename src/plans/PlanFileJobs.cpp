/*
 * Runs plan file work as jobs and brings its done and total counts onto one progress scale. Three
 * of the four jobs hand ReportShare down as a callback, and its false answer, given once a stop is
 * requested, ends the work below. Results stay in the job's members, to be fetched after Run
 * returns.
 */
#include "plans/PlanFileJobs.h"

namespace {

constexpr int kProgressSteps = 1000;

// The share of the whole job done; false once the job is asked to stop.
bool ReportShare(JobContext& context, size_t done, size_t total) {
    context.Progress().Report(
        {ProgressStep(done, total, 0, kProgressSteps), kProgressSteps, {}, {}});
    return !context.StopRequested();
}

} // namespace

PlanReadJob::PlanReadJob(std::vector<std::string> paths, int room)
    : m_paths(std::move(paths)), m_room(room) {}

void PlanReadJob::Run(JobContext& context) {
    const size_t count = m_paths.size();
    int listable = 0;
    // Only listable reads use up room: with room 1 and a damaged first file, the second is still
    // read. The reads can therefore end up fewer than the paths.
    for (size_t i = 0; i < count && listable < m_room && !context.StopRequested(); ++i) {
        m_reads.push_back(ReadPlanFile(m_paths[i], [&](size_t done, size_t total) {
            // Files get equal shares whatever their size: 50 of 100 in the second of four files is
            // reported as 150 of 400.
            return ReportShare(context, i * total + done, count * total);
        }));
        listable += m_reads.back().Listable() ? 1 : 0;
    }
}

PlanSaveJob::PlanSaveJob(const PlanRecord& plan, std::string path)
    : m_copy(std::make_unique<PlanStore>()), m_path(std::move(path)) {
    m_copy->Record(0) = plan;
}

PlanSaveJob::~PlanSaveJob() = default;

void PlanSaveJob::Run(JobContext& context) {
    m_outcome = m_copy->WritePlanFile(
        0, m_path, [&](size_t done, size_t total) { return ReportShare(context, done, total); });
}

PlanRecord& PlanSaveJob::Written() {
    return m_copy->Record(0);
}

void PlanSetReadJob::Run(JobContext& context) {
    m_read = ReadPlanSet(
        m_path, [&](size_t done, size_t total) { return ReportShare(context, done, total); });
}

PlanSetWriteJob::PlanSetWriteJob(std::string path, std::string text,
                                 std::vector<PlanSetPlanWrite> plans, PlanSetLayout layout)
    : m_path(std::move(path)), m_text(std::move(text)), m_plans(std::move(plans)),
      m_layout(std::move(layout)) {}

void PlanSetWriteJob::Run(JobContext&) {
    m_write = WritePlanSet(m_path, m_text, std::move(m_plans), m_layout);
}
