#include "ui/widgets/GuiPrompts.h"

#include "ui/widgets/GuiThread.h"
#include "ui/widgets/JobRunner.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

QMessageBox::Icon IconFor(BoxKind kind) {
    switch (kind) {
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Question:
        return QMessageBox::Question;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Information:
        break;
    }
    return QMessageBox::Information;
}

QMessageBox::StandardButtons ButtonsFor(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

BoxAnswer AnswerFor(int button) {
    switch (button) {
    case QMessageBox::Yes:
        return BoxAnswer::Yes;
    case QMessageBox::No:
        return BoxAnswer::No;
    case QMessageBox::Cancel:
        return BoxAnswer::Cancel;
    default:
        return BoxAnswer::Ok;
    }
}

} // namespace

CGuiPrompts::CGuiPrompts(QWidget* owner) : m_owner(owner) {
    SetPrompts(this);
}

CGuiPrompts::~CGuiPrompts() {
    SetPrompts(nullptr);
}

BoxAnswer CGuiPrompts::ShowMessage(const std::string& text, const std::string& caption,
                                   BoxKind kind, BoxButtons buttons) {
    BoxAnswer answer = BoxAnswer::Ok;
    RunOnGuiAndWait(this, [&] { answer = ShowOnGuiThread(text, caption, kind, buttons); });
    return answer;
}

BoxAnswer CGuiPrompts::ShowOnGuiThread(const std::string& text, const std::string& caption,
                                       BoxKind kind, BoxButtons buttons) {
    // Once the program ends nothing is asked any more, not even by a job that asked just before.
    if (JobRunner::Instance().IsShuttingDown())
        return DeclinedAnswer(buttons);
    QWidget* parent = m_owner && m_owner->isVisible() ? m_owner : nullptr;
    QMessageBox box(IconFor(kind), QString::fromStdString(caption), QString::fromStdString(text),
                    ButtonsFor(buttons), parent);
    // Box texts carry names and answers from outside (instruments, servers, files): never markup.
    box.setTextFormat(Qt::PlainText);
    const int button = box.exec();
    // Closed without a button (the exit closes the boxes jobs wait on): declined.
    return box.clickedButton() ? AnswerFor(button) : DeclinedAnswer(buttons);
}
