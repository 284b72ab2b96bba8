#pragma once
// The observations prompt: a free text of at most 512 characters for one table of a report.
// DONE keeps the text, NO OBSERVATIONS leaves the table without one; Escape does nothing.
#include "reports/ObservationSource.h"

#include <QDialog>
#include <QPointer>

#include <string>

class QLineEdit;

class CObservationDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 512;

    explicit CObservationDlg(QWidget* parent = nullptr);

    std::string m_strPrompt;
    std::string m_strObservation;

    int exec() override;
    QLineEdit* Edit() const { return m_edit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
    class QLabel* m_prompt = nullptr;

    void OnDone();
};

// Asks through the prompt, run modally on the GUI thread; a writer on a job's thread waits for
// the answer. A stopped job, a window that has gone, or a question asked after the exit began is
// answered with no observations.
class ObservationDialogSource : public IObservationSource {
public:
    explicit ObservationDialogSource(QWidget* parent) : m_parent(parent) {}
    std::optional<std::string> AskObservation(const std::string& prompt) override;

private:
    QPointer<QWidget> m_parent;
};
