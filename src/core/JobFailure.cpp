#include "core/JobFailure.h"

#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

std::string JobFailureText(const Job& job) {
    return "This could not be finished: " + job.Description() + ".\n" + job.FailureReason();
}

void ShowJobFailure(const Job& job) {
    Prompts().ShowMessage(JobFailureText(job), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}
