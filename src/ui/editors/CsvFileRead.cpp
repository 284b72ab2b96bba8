#include "ui/editors/CsvFileRead.h"

#include "core/CsvFields.h"
#include "core/TextCodec.h"
#include "core/WholeFileRead.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr size_t kLinesBetweenReports = 4096;
// The largest report CSV (every kind of 255 channels at 255 test points) is some 15 MB.
constexpr size_t kCsvMaxFileBytes = 64 << 20;
// Reading is the first tenth of the progress, cutting the lines the rest.
constexpr int kProgressSteps = 1000;
constexpr int kReadSteps = 100;

} // namespace

CsvFileReadJob::CsvFileReadJob(std::string path, char separator)
    : m_path(std::move(path)), m_separator(separator) {}

// Lines end at LF, a CR before it is dropped; a last line without LF counts.
void CsvFileReadJob::Run(JobContext& context) {
    std::string bytes;
    if (!ReadBytes(context, bytes))
        return;
    const std::string_view text = bytes;
    size_t lines = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t lf = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, lf - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        m_table.AddRow(SplitCsvFields(Cp1252ToUtf8(line), m_separator));
        start = lf + 1;
        if (++lines % kLinesBetweenReports == 0) {
            if (context.StopRequested())
                return;
            context.Progress().Report({ProgressStep(start, text.size(), kReadSteps, kProgressSteps),
                                       kProgressSteps,
                                       {},
                                       {}});
        }
    }
}

bool CsvFileReadJob::ReadBytes(JobContext& context, std::string& bytes) {
    WholeFileRead read = ReadWholeFile(m_path, kCsvMaxFileBytes, [&](size_t done, size_t size) {
        context.Progress().Report(
            {ProgressStep(done, size, 0, kReadSteps), kProgressSteps, {}, {}});
        return !context.StopRequested();
    });
    if (!read.failure.empty())
        m_failure = m_path + ": " + read.failure;
    bytes = std::move(read.bytes);
    return read.failure.empty() && !read.stopped && !context.StopRequested();
}
