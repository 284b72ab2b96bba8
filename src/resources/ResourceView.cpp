/*
 * Supplies each pane's root item and fits 64-bit counts to the progress bar.
 */
#include "resources/ResourceView.h"

#include <algorithm>
#include <climits>

namespace {

const char* RootText(ResourcePane pane) {
    switch (pane) {
    case ResourcePane::Server:
        return "Server";
    case ResourcePane::Pc:
        return "PC";
    case ResourcePane::Equipment:
        return "Equipment";
    }
    return "";
}

} // namespace

PaneItem PaneRootItem(ResourcePane pane) {
    PaneItem root;
    root.text = RootText(pane);
    root.icon = PaneIcon::Root;
    return root;
}

int ProgressValue(uint64_t count) {
    // The minimum is taken before the cast, so 3000000000 gives 2147483647 instead of a negative
    // position.
    return static_cast<int>(std::min<uint64_t>(count, INT_MAX));
}
