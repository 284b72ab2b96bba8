/*
 * Holds the one installed reminder prompt in an atomic pointer, null until one is set.
 */
#include "core/ReminderPrompt.h"

#include <atomic>

namespace {
std::atomic<IReminderPrompt*> g_reminderPrompt{nullptr};
}

IReminderPrompt* ReminderPrompt() {
    return g_reminderPrompt.load();
}

void SetReminderPrompt(IReminderPrompt* prompt) {
    g_reminderPrompt.store(prompt);
}
