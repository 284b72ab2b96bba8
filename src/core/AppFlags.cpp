/*
 * Defines the flags and values that the whole process shares. Every flag starts false and both
 * time-outs start at 0, which is what a reader sees before start-up sets them.
 */
#include "core/AppFlags.h"

SharedText g_strActionWord;
std::atomic<bool> g_bTransferRunning{false};
std::atomic<bool> g_bRedetectOnShow{false};
std::atomic<bool> g_bSoftwareDownloadActive{false};
std::atomic<bool> g_bDownloadAbort{false};
std::atomic<bool> g_bPlanModified{false};
std::atomic<bool> g_bTerminalConnected{false};
std::atomic<bool> g_bMonitorRunning{false};
std::atomic<bool> g_bPlanTransferBusy{false};
std::atomic<bool> g_bDataloggerBusy{false};
std::atomic<bool> g_bStartHidden{false};
std::atomic<bool> g_bInTray{false};
std::atomic<int> g_nXonTimeoutMs{0};
std::atomic<int> g_nAckTimeoutMs{0};
