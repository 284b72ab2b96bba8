/*
 * Runs a job's road between two guards that lower its activity flags, and builds the message boxes
 * the roads share. A road marks which link flags it raised, and LowerFlags clears just those.
 */
#include "resources/ResourceJob.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "resources/ResourceLink.h"

#include <stop_token>

void ResourceJob::Run(JobContext& context) {
    // The destructor lowers the flags on an early return or an exception too. Declared before
    // followStop, it runs after the stop callback is unregistered.
    struct LowerAtEnd {
        ResourceJob& job;
        ~LowerAtEnd() { job.LowerFlags(); }
    } const atEnd{*this};
    const std::stop_callback followStop(context.Stop(), [this]() noexcept { LowerFlags(); });
    RunRoad();
}

void ResourceJob::RaiseResTransferActive() {
    m_raisedResTransfer = true;
    g_bResTransferActive = true;
}

void ResourceJob::RaiseTransferRunning() {
    m_raisedTransferRunning = true;
    g_bTransferRunning = true;
}

// Can run twice, on the thread that requests the stop and again at the end of the job, hence the
// atomic markers.
void ResourceJob::LowerFlags() noexcept {
    Activity().operationRunning = false;
    if (m_raisedResTransfer)
        g_bResTransferActive = false;
    if (m_raisedTransferRunning)
        g_bTransferRunning = false;
}

std::string ResourceText(TextId id) {
    return LanguageText(id);
}

void ShowResourceError(const std::string& text) {
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

void ShowResourceInformation(const std::string& text) {
    Prompts().ShowMessage(text, LanguageText(TextId::Information), BoxKind::Information,
                          BoxButtons::Ok);
}

// Nothing is put between the text and after, so the caller supplies any blank or punctuation.
void ShowEquipmentFailure(TextId id, const std::string& after) {
    ShowResourceError(g_pEquipmentInfo->Identity().name + " " + LanguageText(id) + after);
}

void ShowSwitchOffAndOn(TextId whatItDoes) {
    ShowResourceError(LanguageText(whatItDoes) + "\n" + LanguageText(TextId::ReceiveStoppedHint));
}
