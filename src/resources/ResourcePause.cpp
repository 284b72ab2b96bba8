/*
 * Scales a resource pause by the current timing before waiting it out.
 */
#include "resources/ResourceView.h"

#include "link/LinkTiming.h"

bool ResourcePauseMs(int pauseMs) {
    return PauseMs(CurrentLinkTiming().ScaleMs(pauseMs));
}
