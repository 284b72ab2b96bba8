#include "core/UnsavedWork.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<UnsavedWorkHolder*>& Holders() {
    static std::vector<UnsavedWorkHolder*> holders;
    return holders;
}

bool HoldsUnsavedWork(const UnsavedWorkHolder* holder) {
    const bool listed = std::find(Holders().begin(), Holders().end(), holder) != Holders().end();
    return listed && holder->HasUnsavedWork();
}

} // namespace

UnsavedWorkEntry::UnsavedWorkEntry(UnsavedWorkHolder& holder) : m_holder(holder) {
    Holders().push_back(&holder);
}

UnsavedWorkEntry::~UnsavedWorkEntry() {
    std::erase(Holders(), &m_holder);
}

// A question runs an event loop, in which a holder may come or go: only those asked are let go.
bool UserKeepsUnsavedWork() {
    const std::vector<UnsavedWorkHolder*> asked = Holders();
    for (UnsavedWorkHolder* holder : asked)
        if (HoldsUnsavedWork(holder) && holder->UserKeepsUnsavedWork())
            return true;
    for (UnsavedWorkHolder* holder : asked)
        if (HoldsUnsavedWork(holder))
            holder->DropUnsavedWork();
    return false;
}
