/*
 * Asks whether unsaved plans are kept and, on No, runs the installed discard callback and clears
 * the modified mark; the holder class offers the question and the discard as separate steps.
 */
#include "plans/UnsavedPlans.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

namespace {

std::function<void()> g_discard;

bool UserAnswersKeep() {
    // Tests for No alone, so any other answer keeps the plans.
    return Prompts().ShowMessage(LanguageText(TextId::KeepUnsavedPlansQuestion),
                                 LanguageText(TextId::Information), BoxKind::Question,
                                 BoxButtons::YesNo) != BoxAnswer::No;
}

void DiscardUnsavedPlans() {
    // Calling an empty std::function would throw.
    if (g_discard)
        g_discard();
    g_bPlanModified = false;
}

} // namespace

bool UserKeepsUnsavedPlans() {
    if (UserAnswersKeep())
        return true;
    DiscardUnsavedPlans();
    return false;
}

void SetUnsavedPlansDiscard(std::function<void()> discard) {
    g_discard = std::move(discard);
}

bool UnsavedPlansHolder::HasUnsavedWork() const {
    return g_bPlanModified;
}

bool UnsavedPlansHolder::UserKeepsUnsavedWork() {
    return UserAnswersKeep();
}

void UnsavedPlansHolder::DropUnsavedWork() {
    DiscardUnsavedPlans();
}
