/*
 * Checks a line edit's text after each key release and empties the edit when it holds anything but
 * ASCII digits and points. The watcher is called before the edit handles the release and passes
 * the event on, so the keystroke itself is not blocked.
 */
#include "ui/advanced/DecimalEdit.h"

#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

#include <QEvent>
#include <QLineEdit>

namespace {

bool IsDecimalCharacter(QChar c) {
    // QChar::isDigit also accepts the digits of other scripts; the bound of 128 leaves 0 to 9.
    return (c.isDigit() && c.unicode() < 128) || c == '.';
}

class DecimalEditWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease)
            RefuseNonDecimalCharacters(static_cast<QLineEdit*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void RefuseNonDecimalCharacters(QLineEdit* edit) {
    // The text as it was: three offending characters give three boxes.
    const QString text = edit->text();
    bool refused = false;
    for (const QChar c : text) {
        if (IsDecimalCharacter(c))
            continue;
        refused = true;
        Prompts().ShowMessage(LanguageText(TextId::OnlyDigitsAndPoint),
                              LanguageText(TextId::Information), BoxKind::Information,
                              BoxButtons::Ok);
    }
    if (refused)
        edit->clear();
}

void WatchDecimalEdit(QLineEdit* edit) {
    // The edit is the watcher's parent, so Qt deletes the watcher together with it.
    edit->installEventFilter(new DecimalEditWatcher(edit));
}
