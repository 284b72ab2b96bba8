/*
 * Prompts for one line of text and brings the answer back to the code that asked, which may run on
 * another thread. AskObservation() builds the dialog inside a step run on the GUI thread, sets the
 * prompt text, and reads the observation after exec() returns. Accepting is the one path that
 * copies the typed text out of the edit field.
 */
#include "ui/reports/ObservationDlg.h"

#include "core/JobStop.h"
#include "ui/widgets/JobQuestion.h"
#include "ui/widgets/UiText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CObservationDlg::CObservationDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(TextId::AnyObservations) + "?");
    m_prompt = new QLabel(this);
    m_prompt->setWordWrap(true);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("observation");
    m_edit->setMaxLength(kMaxLength);
    m_edit->setMinimumWidth(520);
    auto* none = new QPushButton(UiText(TextId::NoObservations), this);
    auto* done = new QPushButton(UiText(TextId::CertificateDone), this);
    none->setObjectName("noObservations");
    done->setObjectName("done");
    connect(none, &QPushButton::clicked, this, &QDialog::reject);
    connect(done, &QPushButton::clicked, this, &CObservationDlg::OnDone);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(none);
    buttons->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    // The window follows its size hint, so it adapts to the prompt that exec() sets after
    // construction.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The caller sets m_strPrompt after the constructor has run, so the label is filled here.
int CObservationDlg::exec() {
    m_prompt->setText(QString::fromStdString(m_strPrompt));
    return QDialog::exec();
}

void CObservationDlg::OnDone() {
    m_strObservation = m_edit->text().toStdString();
    accept();
}

// QDialog would reject on Escape and click a default button on Enter; swallowing these keys leaves
// the choice to the buttons.
void CObservationDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<std::string> ObservationDialogSource::AskObservation(const std::string& prompt) {
    using Observation = std::optional<std::string>;
    // Asked on the caller's own thread, before the question is passed to the GUI.
    if (CurrentJobStopRequested())
        return std::nullopt;
    // The prompt is captured by reference, which relies on this call waiting until the step is
    // over.
    return AskOnGuiAndWait(qApp, Observation{}, [this, &prompt]() -> Observation {
        if (!m_parent)
            return std::nullopt;
        CObservationDlg dialog(m_parent);
        dialog.m_strPrompt = prompt;
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // DONE on an empty field returns an empty string, which differs from the nullopt of a
        // rejected prompt.
        return dialog.m_strObservation;
    });
}
