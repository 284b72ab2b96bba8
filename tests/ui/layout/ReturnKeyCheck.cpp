/*
 * Sends Return to each usable push button of a window and reports those that let it pass.
 * ReturnKeyFaults blocks all the buttons' signals first; PressedByReturn then sends the key while
 * a ReturnTravel filter on the application watches for other receivers.
 */
#include "ReturnKeyCheck.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>

#include <memory>

namespace {

// Notes whether a Return sent to one widget reached any other on its way up.
class ReturnTravel : public QObject {
public:
    explicit ReturnTravel(QWidget* start) : m_start(start) { qApp->installEventFilter(this); }
    ~ReturnTravel() override { qApp->removeEventFilter(this); }
    bool LeftTheStart() const { return m_left; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Qt offers a key press that a widget ignores to its parent, so a second widget receiving
        // it shows that the button did not take it.
        if (event->type() == QEvent::KeyPress && receiver != m_start && receiver->isWidgetType() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
            m_left = true;
        return false;
    }

private:
    QWidget* m_start;
    bool m_left = false;
};

QString Describe(const QPushButton* button) {
    const QString name = button->objectName().isEmpty() ? button->text() : button->objectName();
    return QString("QPushButton %1").arg(name);
}

bool PressedByReturn(QPushButton* button) {
    const bool checked = button->isChecked();
    ReturnTravel travel(button);
    QTest::keyClick(button, Qt::Key_Return);
    // A checkable button toggles when pressed; its state is restored while its signals are still
    // blocked.
    button->setChecked(checked);
    return !travel.LeftTheStart();
}

} // namespace

std::vector<LayoutFault> ReturnKeyFaults(QWidget* window) {
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    // All are blocked before the first key, since a Return that travels on may press another
    // button.
    std::vector<std::unique_ptr<QSignalBlocker>> held;
    for (QPushButton* button : buttons)
        held.push_back(std::make_unique<QSignalBlocker>(button));
    std::vector<LayoutFault> faults;
    for (QPushButton* button : buttons) {
        if (button->window() != window || !button->isVisibleTo(window) || !button->isEnabled())
            continue;
        if (!PressedByReturn(button))
            faults.push_back({Describe(button), "Return does not press it"});
    }
    return faults;
}
