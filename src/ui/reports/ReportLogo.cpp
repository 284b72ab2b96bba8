/*
 * Makes the logo label of a report window from the stored options, and returns it without a
 * picture when a step fails, so callers always get a label.
 */
#include "ui/reports/ReportLogo.h"

#include "core/Folders.h"
#include "core/LogoSize.h"
#include "core/RegularFile.h"

#include <QPixmap>

QLabel* ScaledLogoLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName("logoLabel");
    const LogoOptions options = ReadLogoOptions();
    const std::string path = LogoFilePath(options, g_strProgramFolder);
    QPixmap logo;
    if (path.empty() || !RegularFileProblem(path).empty() ||
        !logo.load(QString::fromStdString(path)))
        return label;
    const LogoSize size =
        ScaledLogoSize({logo.width(), logo.height()}, options.proportional, options.stretch);
    // ScaledLogoSize was already given the proportional option, so the ratio is ignored here.
    label->setPixmap(
        logo.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return label;
}
