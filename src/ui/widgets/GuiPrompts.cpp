#include "ui/widgets/GuiPrompts.h"

#include "ui/widgets/JobQuestion.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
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
    case BoxButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case BoxButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

struct DialogModes {
    QFileDialog::AcceptMode accept;
    QFileDialog::FileMode file;
};

DialogModes DialogModesFor(ChoiceKind kind) {
    switch (kind) {
    case ChoiceKind::OpenFiles:
        return {QFileDialog::AcceptOpen, QFileDialog::ExistingFiles};
    case ChoiceKind::SaveFile:
        return {QFileDialog::AcceptSave, QFileDialog::AnyFile};
    case ChoiceKind::Folder:
        return {QFileDialog::AcceptOpen, QFileDialog::Directory};
    case ChoiceKind::OpenFile:
        break;
    }
    return {QFileDialog::AcceptOpen, QFileDialog::ExistingFile};
}

// A Yes/No question is answered with one of its buttons: Escape and the window's close button
// would count as No, which for the unsaved-plans question discards the plans.
class AnsweredByAButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool escape = event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel);
        if (event->type() != QEvent::Close && !escape)
            return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }
};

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
    return AskOnGuiAndWait(this, DeclinedAnswer(buttons),
                           [&] { return ShowOnGuiThread(text, caption, kind, buttons); });
}

BoxAnswer CGuiPrompts::ShowOnGuiThread(const std::string& text, const std::string& caption,
                                       BoxKind kind, BoxButtons buttons) {
    QMessageBox box(IconFor(kind), QString::fromStdString(caption), QString::fromStdString(text),
                    ButtonsFor(buttons), BoxOwner());
    box.setWindowModality(Qt::WindowModal);
    if (buttons == BoxButtons::YesNo)
        box.installEventFilter(new AnsweredByAButton(&box));
    // Box texts carry names and answers from outside (instruments, servers, files): never markup.
    box.setTextFormat(Qt::PlainText);
    const int button = box.exec();
    // Closed without a button (the exit closes the boxes jobs wait on): declined.
    return box.clickedButton() ? AnswerFor(button) : DeclinedAnswer(buttons);
}

// The window the user works in owns the box, else the owner, shown or not. A box is modal to the
// program's windows only: the notification-area icon is a window of its own, and its menu (with
// Exit) must open while a box waits for its answer.
QWidget* CGuiPrompts::BoxOwner() const {
    if (m_owner && m_owner->isVisible())
        return m_owner;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return m_owner;
}

std::vector<std::string> CGuiPrompts::ChoosePaths(ChoiceKind kind, const FileChoice& choice) {
    const DialogModes modes = DialogModesFor(kind);
    return AskOnGuiAndWait(this, std::vector<std::string>{},
                           [&] { return ChooseOnGuiThread(choice, modes.accept, modes.file); });
}

std::vector<std::string> CGuiPrompts::ChooseOnGuiThread(const FileChoice& choice, int acceptMode,
                                                        int fileMode) {
    // The dialog of our own works alike on every desktop and under the offscreen platform.
    QFileDialog dialog(BoxOwner(), QString::fromStdString(choice.caption));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(static_cast<QFileDialog::AcceptMode>(acceptMode));
    dialog.setFileMode(static_cast<QFileDialog::FileMode>(fileMode));
    if (fileMode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!choice.filter.empty())
        dialog.setNameFilters(QString::fromStdString(choice.filter).split(";;"));
    if (!choice.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(choice.defaultSuffix));
    const QFileInfo start(QString::fromStdString(choice.startPath));
    if (start.isDir()) {
        dialog.setDirectory(start.absoluteFilePath());
    } else if (!choice.startPath.empty()) {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    std::vector<std::string> paths;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString& path : dialog.selectedFiles())
            paths.push_back(path.toStdString());
    }
    return paths;
}
