#include "plans/UnsavedPlans.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

namespace {
std::function<void()> g_discard;
} // namespace

bool UserKeepsUnsavedPlans() {
    const BoxAnswer answer = Prompts().ShowMessage(LanguageText(TextId::KeepUnsavedPlansQuestion),
                                                   LanguageText(TextId::Information),
                                                   BoxKind::Question, BoxButtons::YesNo);
    if (answer != BoxAnswer::No)
        return true;
    if (g_discard)
        g_discard();
    g_bPlanModified = false;
    return false;
}

void SetUnsavedPlansDiscard(std::function<void()> discard) {
    g_discard = std::move(discard);
}
