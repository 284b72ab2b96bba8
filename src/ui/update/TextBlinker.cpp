/*
 * Alternates a label between a text and blank, one timer period each. A single repeating timer
 * drives Tick, which flips the state that Start set up.
 */
#include "ui/update/TextBlinker.h"

#include <QLabel>

TextBlinker::TextBlinker(QObject* parent) : QObject(parent) {
    connect(&m_timer, &QTimer::timeout, this, &TextBlinker::Tick);
}

void TextBlinker::Start(QLabel* label, const QString& text, int periodMs, int times) {
    Stop();
    m_label = label;
    m_text = text;
    m_counted = times > 0;
    m_timesLeft = times;
    m_shown = true;
    m_label->setText(m_text);
    m_timer.start(periodMs);
}

void TextBlinker::Stop() {
    const bool wasRunning = m_timer.isActive();
    m_timer.stop();
    m_shown = false;
    if (wasRunning && m_label)
        m_label->clear();
}

// Each showing ends with a blank period; the last blank period ends the blink.
void TextBlinker::Tick() {
    if (m_shown) {
        m_shown = false;
        if (m_label)
            m_label->clear();
        return;
    }
    // With times = 2 the ticks go: blank, show again (1 left), blank, then 0 left ends the blink,
    // four periods in all.
    if (m_counted && --m_timesLeft <= 0) {
        m_timer.stop();
        emit Finished();
        return;
    }
    m_shown = true;
    if (m_label)
        m_label->setText(m_text);
}
