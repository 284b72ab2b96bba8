#pragma once
// The update engine's progress, sent to the window of each page: every call is queued to the GUI
// thread and lands on the controls registered for its page (nowhere when none are).
#include "core/UpdateProgress.h"

#include <QObject>
#include <QPointer>

#include <map>

class QLabel;
class QProgressBar;

struct UpdateProgressControls {
    QPointer<QProgressBar> bar;
    QPointer<QLabel> text;   // progress text
    QPointer<QLabel> status; // status line
};

class UpdateProgressRouter : public QObject, public IUpdateProgress {
    Q_OBJECT
public:
    // Installs itself as the update progress for its lifetime.
    explicit UpdateProgressRouter(QObject* parent = nullptr);
    ~UpdateProgressRouter() override;

    // GUI thread.
    void Register(UpdatePage page, const UpdateProgressControls& controls);

    void SetProgressRange(UpdatePage page, int maximum) override;
    void SetProgressBar(UpdatePage page, int position) override;
    void SetProgressText(UpdatePage page, const std::string& text) override;
    void SetStatusLine(UpdatePage page, const std::string& text) override;
    void Beep(int frequencyHz, int durationMs) override;

private:
    template <class Work> void OnPage(UpdatePage page, Work work);

    std::map<UpdatePage, UpdateProgressControls> m_pages; // GUI thread only
};
