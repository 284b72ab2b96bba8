/*
 * Joins the transfer flag and the current job's stop request into one answer.
 */
#include "update/UpdateStop.h"

#include "core/AppFlags.h"
#include "core/JobStop.h"

bool UpdateStopRequested() {
    return !g_bTransferRunning || CurrentJobStopRequested();
}
