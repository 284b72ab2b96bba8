#pragma once
// What window tests need beside the windows: finding a window by type and name, answering the
// next modal box, letting posted work (jobs' queued calls included) arrive without fixed sleeps,
// and checking that no modal box is left over at the end.
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

// The visible top-level window of that type with that object name (any name when empty);
// nullptr if none.
template <class Window> Window* FindWindow(const QString& objectName = {}) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<Window*>(top);
        if (window && window->isVisible() &&
            (objectName.isEmpty() || window->objectName() == objectName))
            return window;
    }
    return nullptr;
}

// Delivers what has been posted and processes events until nothing is left to do. False when
// there was still work after boundMs.
bool DrainEvents(int boundMs = 2000);

// The modal box or dialog that is open, nullptr when none.
QWidget* OpenModalWidget();
// A test failure naming the modal window left open, which is then closed.
void ExpectNoModalWidgetLeft();

// Answers the next modal box or dialog that opens, from inside its own event loop: a message box
// with the button, any other dialog accepted (Ok, Yes) or rejected.
class ModalAnswerer {
public:
    explicit ModalAnswerer(QMessageBox::StandardButton button);

    bool Answered() const { return m_answered; }
    // The text of the message box answered.
    QString Text() const { return m_text; }

private:
    void AnswerOpenModal();

    QMessageBox::StandardButton m_button;
    QTimer m_timer;
    bool m_answered = false;
    QString m_text;
};

// Takes what the desktop would be handed, for one scheme; without it the offscreen platform has
// no handler at all, as a desktop without a file or web handler.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const char* scheme) : m_scheme(scheme) {
        QDesktopServices::setUrlHandler(m_scheme, this, "Open");
    }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }

private:
    QString m_scheme;
};
