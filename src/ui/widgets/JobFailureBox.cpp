/*
 * Shows a job's failure box unless the job runner is shutting down.
 */
#include "ui/widgets/JobFailureBox.h"

#include "core/JobFailure.h"
#include "ui/widgets/JobRunner.h"

void ShowJobFailureUnlessExiting(const Job& job) {
    if (!JobRunner::Instance().IsShuttingDown())
        ShowJobFailure(job);
}
