#pragma once
// Whether the update run on this thread is being stopped.
//
// A stop request ends the link's waits at once, so the step under way fails with the answer of
// a missing byte. A step that failed while this holds failed because of the stop, not because
// of the instrument, and the engine reports the abort (10) instead of a link failure.

// True when g_bTransferRunning is clear, or when the job on this thread has been asked to stop
// (the flag follows the stop request, but from the thread that asked, a moment later).
bool UpdateStopRequested();
