#include "ui/update/PackageChooser.h"

#include <QFileDialog>

std::optional<std::string> ChooseUpdatePackage(QWidget* parent, const std::string& startFolder) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(QString::fromStdString(startFolder));
    dialog.setNameFilter("Zorvik INI(*.INI)");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}
