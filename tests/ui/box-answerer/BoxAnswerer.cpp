// Preloaded into the desktop program by the start-up tests (LD_PRELOAD), it plays the user in
// front of an offscreen display: every message box is read out on standard error as
// "box [caption] text" and answered with its default button.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void AnswerOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    std::fprintf(stderr, "box [%s] %s\n", qUtf8Printable(box->windowTitle()),
                 qUtf8Printable(box->text()));
    std::fflush(stderr);
    QAbstractButton* button = box->defaultButton();
    if (!button && !box->buttons().isEmpty())
        button = box->buttons().first();
    if (button)
        button->click();
    else
        box->close();
}

void StartAnswering() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &AnswerOpenBox);
    timer->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartAnswering)
