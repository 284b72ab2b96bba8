/*
 * Joins a failed job's description and reason into one text and shows it in an error box; the text
 * can be made first and shown after the job object is gone.
 */
#include "core/JobFailure.h"

#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

std::string JobFailureText(const Job& job) {
    return "This could not be finished: " + job.Description() + ".\n" + job.FailureReason();
}

void ShowJobFailure(const Job& job) {
    ShowJobFailureText(JobFailureText(job));
}

void ShowJobFailureText(const std::string& text) {
    Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}
