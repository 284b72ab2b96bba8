#pragma once
// The one question asked before plans with unsaved changes are dropped: on a tab switch, when
// the Advanced-utilities window closes, and before Receive Plans and Load Plan Set clear the page.

// Asks language text 109 (Yes keeps the changes, No discards them). True when the user keeps the
// plans (the caller stops); on No the unsaved-plans mark is cleared and the caller goes on.
bool UserKeepsUnsavedPlans();
