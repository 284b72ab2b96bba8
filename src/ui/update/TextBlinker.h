#pragma once
// A blinking text on a label, driven by a GUI timer: the text for one period, nothing for the
// next, either until stopped or for a number of showings. Callers take the period from the timing
// table (LinkTiming::ScaleMs), so tests blink fast.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;

class TextBlinker : public QObject {
    Q_OBJECT
public:
    explicit TextBlinker(QObject* parent = nullptr);

    // Starts showing `text` on `label`; `times` showings (0: until Stop). A blink that runs is
    // replaced.
    void Start(QLabel* label, const QString& text, int periodMs, int times = 0);
    // Stops and empties the label.
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }

signals:
    // A blink with a number of showings has shown them all (the label is empty again).
    void Finished();

private:
    void Tick();

    QTimer m_timer;
    QPointer<QLabel> m_label;
    QString m_text;
    int m_timesLeft = 0;
    bool m_counted = false;
    bool m_shown = false;
};
