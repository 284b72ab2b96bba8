#include "ui/reports/ReportWriteJob.h"

#include "core/WriteSteps.h"

#include <filesystem>

void ReportWriteJob::Run(JobContext& context) {
    const int total = static_cast<int>(m_writers.size());
    for (int done = 0; done < total; ++done) {
        if (context.StopRequested()) {
            m_stopped = true;
            return;
        }
        const Writer& writer = m_writers[static_cast<size_t>(done)];
        const std::string name = std::filesystem::path(writer.path).filename().string();
        context.Progress().Report({done, total, name, {}});
        const ScopedWriteSteps steps([&](size_t count) {
            context.Progress().Report({done, total, name + " (" + std::to_string(count) + ")", {}});
        });
        try {
            m_results.push_back({writer.path, writer.write()});
        } catch (const WriteStopped&) {
            m_stopped = true;
            return;
        }
    }
    context.Progress().Report({total, total, {}, {}});
}
