#pragma once
// The one list of what the user has not saved (the plans, an editor's text), asked on every road
// out of the program. A holder whose work is kept keeps the program running with everyone's
// work: nothing is let go before every holder has answered. GUI thread.

class UnsavedWorkHolder {
public:
    virtual ~UnsavedWorkHolder() = default;
    virtual bool HasUnsavedWork() const = 0;
    // The holder's own question; true when the user keeps the work (the program stays).
    virtual bool UserKeepsUnsavedWork() = 0;
    // Every holder has let its work go: nothing of it counts as unsaved any more.
    virtual void DropUnsavedWork() = 0;
};

// The holder's place in the list, for the lifetime of this object.
class UnsavedWorkEntry {
public:
    explicit UnsavedWorkEntry(UnsavedWorkHolder& holder);
    ~UnsavedWorkEntry();
    UnsavedWorkEntry(const UnsavedWorkEntry&) = delete;
    UnsavedWorkEntry& operator=(const UnsavedWorkEntry&) = delete;

private:
    UnsavedWorkHolder& m_holder;
};

// Asks each holder with unsaved work, in the order they came, and stops at the first that keeps
// it (true). When none keeps it, each drops its work and the answer is false.
bool UserKeepsUnsavedWork();
