/*
 * Sets the modality first, since exec() alone would block all the application's windows.
 */
#include "ui/widgets/WindowModal.h"

#include <QDialog>

int ExecModalToItsWindow(QDialog& dialog) {
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}
