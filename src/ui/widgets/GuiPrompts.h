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

private:
    BoxAnswer ShowOnGuiThread(const std::string& text, const std::string& caption, BoxKind kind,
                              BoxButtons buttons);

    QWidget* m_owner;
};
