/*
 * A blocked signal stays pending until sigwait takes it, so one arriving before Wait still counts.
 */
#include "support/StopSignals.h"

#include <pthread.h>

StopSignals::StopSignals() {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
}

void StopSignals::Wait() const {
    int received = 0;
    sigwait(&m_signals, &received);
}
