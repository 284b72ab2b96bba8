/*
 * Keeps the installed view in an atomic pointer and falls back to one static silent view while it
 * is null.
 */
#include "core/DetectionView.h"

#include <atomic>

namespace {

SilentDetectionView g_silentView;
std::atomic<IDetectionView*> g_view{nullptr};

} // namespace

IDetectionView& DetectionView() {
    IDetectionView* view = g_view.load();
    return view ? *view : g_silentView;
}

void SetDetectionView(IDetectionView* view) {
    g_view.store(view);
}
