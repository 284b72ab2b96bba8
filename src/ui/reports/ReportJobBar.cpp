/*
 * Lays a progress bar, its text and Cancel over a window while a job runs. Begin disables the
 * parent's enabled direct children and remembers them, Show takes each progress report, and End
 * enables just those again.
 */
#include "ui/reports/ReportJobBar.h"

#include "ui/widgets/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ReportJobBar::ReportJobBar(QWidget* window)
    : QWidget(window), m_bar(new QProgressBar(this)), m_text(new QLabel(this)),
      m_cancel(new QPushButton(this)) {
    setObjectName("ReportJobBar");
    // A QWidget subclass paints no style sheet background without this, and the controls beneath
    // would show through.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#ReportJobBar { background: rgb(204,204,204); }");
    m_bar->setObjectName("ReportProgress");
    m_bar->setTextVisible(false);
    m_text->setObjectName("ReportProgressText");
    m_text->setTextFormat(Qt::PlainText);
    m_cancel->setObjectName("CancelReport");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // One click asks once; Begin enables Cancel for the next job.
        m_cancel->setEnabled(false);
        if (m_onCancel)
            m_onCancel();
    });
    hide();
}

void ReportJobBar::Begin(std::function<void()> cancel) {
    m_onCancel = std::move(cancel);
    m_disabled.clear();
    for (QWidget* control : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A control already disabled is not recorded, so End leaves it disabled.
        if (control != this && control->isEnabled()) {
            control->setEnabled(false);
            m_disabled.push_back(control);
        }
    }
    m_cancel->setText(UiText(TextId::CancelButton));
    m_cancel->setVisible(static_cast<bool>(m_onCancel));
    m_cancel->setEnabled(true);
    // An empty range shows a busy bar until the first Show brings a total.
    m_bar->setRange(0, 0);
    m_text->clear();
    raise();
    show();
}

void ReportJobBar::Show(const JobProgress& progress) {
    m_bar->setRange(0, progress.total);
    m_bar->setValue(progress.done);
    m_text->setText(QString::fromStdString(progress.text));
}

void ReportJobBar::End() {
    m_onCancel = {};
    hide();
    // A control deleted during the job has become a null QPointer.
    for (const QPointer<QWidget>& control : m_disabled)
        if (control)
            control->setEnabled(true);
    m_disabled.clear();
}
