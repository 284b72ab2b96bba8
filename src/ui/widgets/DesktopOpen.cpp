#include "ui/widgets/DesktopOpen.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

bool Refuse(const std::string& reason, const std::string& what) {
    WriteLog(reason + " " + what);
    Prompts().ShowMessage(reason + "\n" + what, LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
    return false;
}

bool HandToDesktop(const QUrl& url, const std::string& what) {
    return QDesktopServices::openUrl(url) || Refuse("No program of this desktop could open:", what);
}

} // namespace

bool OpenFileWithDesktop(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile())
        return Refuse("The file was not found:", path);
    return HandToDesktop(QUrl::fromLocalFile(file), path);
}

bool OpenFolderWithDesktop(const std::string& path) {
    const QString folder = QString::fromStdString(path);
    if (!QFileInfo(folder).isDir())
        return Refuse("The folder was not found:", path);
    return HandToDesktop(QUrl::fromLocalFile(folder), path);
}

bool OpenAddressWithDesktop(const std::string& address) {
    const QUrl url(QString::fromStdString(address).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") ||
        url.host().isEmpty())
        return Refuse("Not a web address (http or https):", address);
    return HandToDesktop(url, address);
}
