#include "plans/UnsavedPlans.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

bool UserKeepsUnsavedPlans() {
    const BoxAnswer answer = Prompts().ShowMessage(LanguageText(TextId::KeepUnsavedPlansQuestion),
                                                   LanguageText(TextId::Information),
                                                   BoxKind::Question, BoxButtons::YesNo);
    if (answer != BoxAnswer::No)
        return true;
    g_bPlanModified = false;
    return false;
}
