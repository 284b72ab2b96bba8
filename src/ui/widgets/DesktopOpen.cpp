/*
 * Checks a path or address, then passes it as a URL to QDesktopServices. While a DesktopOpener
 * lives, that call lands in its Open slot, which starts xdg-open and returns at once. True from
 * the Open functions therefore means handed over, not shown: a later failure arrives through the
 * process's signals. Early and late failures both end in Refuse.
 */
#include "ui/widgets/DesktopOpen.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// Returns false so that callers can report and fail in one expression.
bool Refuse(const std::string& reason, const std::string& what, const std::string& why = {}) {
    WriteLog(reason + " " + what + (why.empty() ? "" : ": " + why));
    Prompts().ShowMessage(reason + "\n" + what + (why.empty() ? "" : "\n" + why),
                          LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    return false;
}

constexpr const char* kNoProgram = "No program of this desktop could open:";
constexpr const char* kHandledSchemes[] = {"file", "http", "https"};

bool HandToDesktop(const QUrl& url, const std::string& what) {
    return QDesktopServices::openUrl(url) || Refuse(kNoProgram, what);
}

// What the opener said last on its error output, else how it ended.
std::string OpenerReason(QProcess& process) {
    // Splitting gives at least one element even for empty output, so last() is valid. Trimming
    // first keeps a final line break from hiding the last message.
    const QStringList said =
        QString::fromLocal8Bit(process.readAllStandardError()).trimmed().split('\n');
    if (!said.last().trimmed().isEmpty())
        return said.last().trimmed().toStdString();
    if (process.exitStatus() != QProcess::NormalExit)
        return "xdg-open ended abnormally";
    return "xdg-open ended with exit code " + std::to_string(process.exitCode());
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
    // Strict mode rejects a malformed address instead of repairing it. The host check turns away
    // addresses such as "http:" that name no server.
    const QUrl url(QString::fromStdString(address).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") ||
        url.host().isEmpty())
        return Refuse("Not a web address (http or https):", address);
    return HandToDesktop(url, address);
}

DesktopOpener::DesktopOpener() {
    // Qt calls the slot by this name, so Open must remain a slot that takes one QUrl.
    for (const char* scheme : kHandledSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

DesktopOpener::~DesktopOpener() {
    for (const char* scheme : kHandledSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void DesktopOpener::Open(const QUrl& url) {
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
    auto* opener = new QProcess(this);
    opener->setStandardOutputFile(QProcess::nullDevice());
    // A program that fails to start never emits finished, so it is reported and deleted here.
    // Other errors are left alone: a crash also emits finished, and would be reported twice.
    connect(opener, &QProcess::errorOccurred, this, [opener, target](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Refuse(kNoProgram, target.toStdString(), opener->errorString().toStdString());
        opener->deleteLater();
    });
    connect(opener, &QProcess::finished, this,
            [opener, target](int code, QProcess::ExitStatus how) {
                if (how != QProcess::NormalExit || code != 0)
                    Refuse(kNoProgram, target.toStdString(), OpenerReason(*opener));
                opener->deleteLater();
            });
    opener->start("xdg-open", {target});
}
