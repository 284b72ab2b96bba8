#pragma once
// Files and web pages are shown by the desktop's own programs. A failure is never silent: the
// user gets an error box that names the file or address, and the day log keeps the same line.
#include <QObject>

#include <string>

class QUrl;

// Opens a local file with the desktop's handler. False, after the box, when the file does not
// exist or no handler takes it.
bool OpenFileWithDesktop(const std::string& path);
// Opens a local folder with the desktop's file manager. False, after the box, when the folder
// does not exist or no handler takes it.
bool OpenFolderWithDesktop(const std::string& path);
// Opens an http or https address in the desktop's browser. False, after the box, for any other
// address or when no handler takes it.
bool OpenAddressWithDesktop(const std::string& address);

// Hands files, folders and addresses to the desktop's opener, xdg-open, and tells the user when it
// fails: Qt's own hand-off counts a started opener as success, whatever the opener then says.
// The program registers it for file, http and https while it lives.
class DesktopOpener : public QObject {
    Q_OBJECT
public:
    DesktopOpener();
    ~DesktopOpener() override;

public slots:
    void Open(const QUrl& url);
};
