#pragma once
// Message boxes and questions of the logic, shown as Qt message boxes on the GUI thread.
#include "core/UserPrompts.h"

#include <QObject>

class QWidget;

class CGuiPrompts : public QObject, public IUserPrompts {
    Q_OBJECT
public:
    // Installs itself for its lifetime; boxes are owned by the owner window when it is visible.
    explicit CGuiPrompts(QWidget* owner);
    ~CGuiPrompts() override;

    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override;
    std::optional<std::string> ChooseOpenFile(const FileChoice& choice) override;
    std::vector<std::string> ChooseOpenFiles(const FileChoice& choice) override;
    std::optional<std::string> ChooseSaveFile(const FileChoice& choice) override;
    std::optional<std::string> ChooseFolder(const FileChoice& choice) override;

private:
    BoxAnswer ShowOnGuiThread(const std::string& text, const std::string& caption, BoxKind kind,
                              BoxButtons buttons);
    std::vector<std::string> ChooseOnGuiThread(const FileChoice& choice, int acceptMode,
                                               int fileMode);
    std::vector<std::string> Choose(const FileChoice& choice, int acceptMode, int fileMode);
    QWidget* VisibleOwner() const;

    QWidget* m_owner;
};
