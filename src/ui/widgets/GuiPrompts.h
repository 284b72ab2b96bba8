#pragma once
// Message boxes and questions of the logic, shown as Qt message boxes on the GUI thread.
#include "core/UserPrompts.h"

#include <QObject>

class QWidget;

class CGuiPrompts : public QObject, public PathListPrompts {
    Q_OBJECT
public:
    // Installs itself for its lifetime; boxes belong to the owner window or the active one.
    explicit CGuiPrompts(QWidget* owner);
    ~CGuiPrompts() override;

    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override;

protected:
    std::vector<std::string> ChoosePaths(ChoiceKind kind, const FileChoice& choice) override;

private:
    BoxAnswer ShowOnGuiThread(const std::string& text, const std::string& caption, BoxKind kind,
                              BoxButtons buttons);
    std::vector<std::string> ChooseOnGuiThread(const FileChoice& choice, int acceptMode,
                                               int fileMode);
    QWidget* BoxOwner() const;

    QWidget* m_owner;
};
