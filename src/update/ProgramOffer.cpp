#include "update/ProgramOffer.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"

#include <cstdio>

namespace {

// Clears the flag however the download ends.
class SoftwareDownloadActive {
public:
    SoftwareDownloadActive() { g_bSoftwareDownloadActive = true; }
    ~SoftwareDownloadActive() { g_bSoftwareDownloadActive = false; }
    SoftwareDownloadActive(const SoftwareDownloadActive&) = delete;
    SoftwareDownloadActive& operator=(const SoftwareDownloadActive&) = delete;
};

} // namespace

ReminderDate OfferReminderDate(OfferReminder choice, const ReminderDate& today) {
    switch (choice) {
    case OfferReminder::Tomorrow:
        return AddCalendarDays(today, 1);
    case OfferReminder::NextMonday:
        return AddCalendarDays(today, DaysToNextMonday(WeekdayOf(today)));
    case OfferReminder::FirstOfNextMonth:
        break;
    }
    return today.month == 12 ? ReminderDate{1, 1, today.year + 1}
                             : ReminderDate{1, today.month + 1, today.year};
}

std::string SuggestedInstallerName(const std::string& address) {
    const size_t slash = address.rfind('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::string OfferFailureMessage(const DownloadResult& result) {
    const long code = result.curlCode != 0 ? result.curlCode : result.httpStatus;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(code) & 0xFFFFFFFFUL);
    return LanguageText(TextId::ProgramDownloadFailed) + "  " + LanguageText(TextId::Error) +
           " = 0x" + hex + "\n\n" + (result.reason.empty() ? std::string(".") : result.reason);
}

ProgramDownloadJob::ProgramDownloadJob(std::string address, std::string target)
    : m_address(std::move(address)), m_target(std::move(target)) {}

void ProgramDownloadJob::Run(JobContext& context) {
    SoftwareDownloadActive active;
    context.Prompts().ShowMessage(
        "New version of Velmora software is downloading in the background", "Velmora 3",
        BoxKind::Information, BoxButtons::Ok);
    Downloader download(m_address, m_target);
    m_result = download.Run();
    if (!m_result)
        WriteLog("Download of the new program version failed : " + m_address + " : " +
                 m_result.reason);
}
