#pragma once
// The progress of a report window's job: a bar with its text and Cancel, laid over the window's
// own controls, which wait disabled until the job has reported. A child of the window.
#include "core/Job.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

class ReportJobBar : public QWidget {
    Q_OBJECT
public:
    explicit ReportJobBar(QWidget* window);

    // Shows the bar over the window and disables the window's other controls. Cancel calls
    // `cancel`; without one the job cannot be stopped and Cancel is not shown.
    void Begin(std::function<void()> cancel = {});
    void Show(const JobProgress& progress);
    // Hides the bar and gives back the controls that Begin disabled.
    void End();

    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QProgressBar* m_bar;
    QLabel* m_text;
    QPushButton* m_cancel;
    std::function<void()> m_onCancel;
    std::vector<QPointer<QWidget>> m_disabled;
};
