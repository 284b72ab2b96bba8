#pragma once
// The rule of the plan editor's decimal edits (frequency, spacing, bandwidths): on each key
// release, every character that is neither a digit nor a point gives its own information box,
// and then the edit is emptied.
class QLineEdit;

void RefuseNonDecimalCharacters(QLineEdit* edit);
// Applies the rule to the edit on each key release, for as long as the edit lives.
void WatchDecimalEdit(QLineEdit* edit);
