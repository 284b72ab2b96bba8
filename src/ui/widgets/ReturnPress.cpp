/*
 * Turns an unmodified Return or Enter into a click of the given button.
 */
#include "ui/widgets/ReturnPress.h"

#include <QKeyEvent>
#include <QPushButton>

bool PressOnReturn(QPushButton* button, const QKeyEvent* event) {
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is masked out.
    if (!returnKey || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    button->click();
    return true;
}
