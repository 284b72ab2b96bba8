#pragma once
// The one question asked before plans with unsaved changes are dropped: on a tab switch, when
// the Advanced-utilities window closes, before Receive Plans and Load Plan Set clear the page, and
// (as one holder of the program's unsaved work) on every road out of the program.
#include "core/UnsavedWork.h"

#include <functional>

// Asks language text 109 (Yes keeps the changes, No discards them). True when the user keeps the
// plans (the caller stops). On No the changes are discarded (the plans go back to what was last
// loaded, received or saved), the unsaved-plans mark is cleared and the caller goes on.
bool UserKeepsUnsavedPlans();

// The page that lists the plans installs how their changes are discarded; empty when none is
// there. GUI thread.
void SetUnsavedPlansDiscard(std::function<void()> discard);

// The plans in the list of unsaved work: the same question; their changes are discarded only
// once every holder has let its work go.
class UnsavedPlansHolder : public UnsavedWorkHolder {
public:
    bool HasUnsavedWork() const override;
    bool UserKeepsUnsavedWork() override;
    void DropUnsavedWork() override;
};
