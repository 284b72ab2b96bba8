/*
 * Shows the firmware offer left by an earlier check and runs the job that installs it. On each
 * show the window parses the shared action word, clears it and fills its labels; Update then
 * starts one job carrying the version read at that point. The job reports through a shared view
 * that posts its calls to the GUI thread, while cancelling goes the other way, through the job's
 * gate. The window keeps a raw pointer to the running job, valid only until the finish callback
 * clears it.
 */
#include "ui/update/AutomaticUpdate.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "link/LinkTiming.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "update/AutomaticUpdateJob.h"
#include "update/ServerRules.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Base period in milliseconds; it goes through the link timing's scaling before the blinker gets
// it.
constexpr int kDownloadBlinkMs = 500;
} // namespace

// The job's view of the window: every call is posted to the GUI thread and changes nothing once
// the window has gone.
class AutomaticWindowView : public IAutomaticUpdateView,
                            public std::enable_shared_from_this<AutomaticWindowView> {
public:
    explicit AutomaticWindowView(AutomaticUpdate& window) : m_window(&window) {}
    // The window's destructor calls this, so work still queued finds a null pointer instead of a
    // destroyed window.
    void Detach() { m_window = nullptr; }

    void SetBusy(bool busy) override {
        OnWindow([busy](AutomaticUpdate& window) { window.SetBusy(busy); });
    }
    void SetDownloadBlink(bool on) override {
        OnWindow([on](AutomaticUpdate& window) { window.SetDownloadBlink(on); });
    }
    void ClearOffer() override {
        OnWindow([](AutomaticUpdate& window) { window.ClearOffer(); });
    }
    void HandBack() override {
        OnWindow([](AutomaticUpdate& window) { window.ReturnToMain(); });
    }
    // The window itself is not used here, but going through OnWindow means a page request that
    // arrives after the window has gone is dropped.
    void OpenPage(const std::string& address) override {
        OnWindow([address](AutomaticUpdate&) { OpenAddressWithDesktop(address); });
    }

private:
    void OnWindow(std::function<void(AutomaticUpdate&)> work) {
        // The lambda holds a shared reference, so the view outlives both job and window until the
        // posted work has run. The pointer is tested when the work runs, not when it is posted,
        // because the window may be destroyed in between.
        PostToGui(QCoreApplication::instance(),
                  [view = shared_from_this(), work = std::move(work)] {
                      if (view->m_window)
                          work(*view->m_window);
                  });
    }

    AutomaticUpdate* m_window; // GUI thread only
};

AutomaticUpdate::AutomaticUpdate(QWidget* mainWindow, ReturnMarks& marks,
                                 UpdateProgressRouter& router)
    : UpdateWindowBase(mainWindow, marks, router,
                       {"Automatic", TextId::AutomaticUpdateTitle, UpdatePage::Automatic,
                        UpdateNav::Automatic, TextId::CancelTheDownload,
                        &ReturnMarks::m_bReturnToAutomatic}),
      m_view(std::make_shared<AutomaticWindowView>(*this)), m_featuresCaption(UpdateCaption(this)),
      m_features(new QPlainTextEdit(this)), m_versionCaption(UpdateCaption(this)),
      m_version(UpdateLabel(this,
                            "color: rgb(255,0,0); background: rgb(192,192,192); "
                            "font: 16px Arial;",
                            "AvailableVersion")) {
    m_features->setObjectName("Features");
    m_features->setReadOnly(true);
    m_features->setFixedHeight(80);
    auto* offer = new QGridLayout;
    offer->setColumnStretch(1, 1);
    offer->addWidget(m_featuresCaption, 0, 0, Qt::AlignTop);
    offer->addWidget(m_features, 0, 1);
    offer->addWidget(m_versionCaption, 1, 0);
    offer->addWidget(m_version, 1, 1);
    ContentLayout()->addLayout(offer);
    FinishLayout();
}

AutomaticUpdate::~AutomaticUpdate() {
    m_view->Detach();
}

QString AutomaticUpdate::Features() const {
    return m_features->toPlainText();
}

QString AutomaticUpdate::AvailableVersion() const {
    return m_version->text();
}

void AutomaticUpdate::ApplyTexts() {
    UpdateWindowBase::ApplyTexts();
    m_featuresCaption->setText(UiText(TextId::Features));
    m_versionCaption->setText(UiText(TextId::AvailableVersion));
    // Stays disabled until ShowOffer decides whether an update may start.
    UpdateButton()->setEnabled(false);
}

// The base class goes first, so the offer's status text and button state are the last to be set.
void AutomaticUpdate::showEvent(QShowEvent* event) {
    UpdateWindowBase::showEvent(event);
    ShowOffer();
}

// The reply of the check that opened the window; shown from another window's navigation there
// is none, and Update still works.
void AutomaticUpdate::ShowOffer() {
    // The reply is consumed: it is cleared once parsed, so a later show does not present the same
    // offer again.
    const AvailableFirmware offer = ParseShownReply(g_strActionWord.Get());
    g_strActionWord.Set("");
    m_features->setPlainText(QString::fromStdString(offer.features));
    m_version->setText(QString::fromStdString(offer.version));
    // Kept apart from the label because OnUpdate hands it to the job; ClearOffer empties the label
    // but leaves this value.
    m_availableVersion = offer.version;
    StatusLine()->setText(UiText(TextId::NewFirmwareReady));
    // The window can be shown again while a job is still running, and a second start must not be
    // offered then.
    UpdateButton()->setEnabled(!m_job.IsRunning());
}

// An instrument of an unsupported family is turned away before any job exists.
void AutomaticUpdate::OnUpdate() {
    if (!IsFirmwareFamily(g_pEquipmentInfo->Identity().familyId)) {
        Prompts().ShowMessage(LanguageText(TextId::ModelNotSupported), LanguageText(TextId::Error),
                              BoxKind::Error, BoxButtons::Ok);
        WriteLog("Wrong family ID found");
        return;
    }
    auto job = std::make_unique<AutomaticUpdateJob>(m_view, m_availableVersion);
    // Taken before the move, which leaves the unique_ptr empty. It is stored in m_running only
    // when Start accepts the job, and the finish callback resets it for every outcome, though only
    // a failure restores the controls.
    AutomaticUpdateJob* running = job.get();
    if (m_job.Start(std::move(job), [this](AutomaticUpdateJob& finished, JobOutcome outcome) {
            m_running = nullptr;
            if (outcome == JobOutcome::Failed)
                RestoreAfterFailure(finished);
        }))
        m_running = running;
}

// The controls and the progress page as an update's end leaves them, then why it failed.
void AutomaticUpdate::RestoreAfterFailure(const Job& job) {
    g_strActionWord.Set("");
    SetDownloadBlink(false);
    SetBusy(false);
    ClearProgressPage();
    ShowJobFailureUnlessExiting(job);
}

// Cancel once the archive is being fetched asks first, and the job waits at its next stage
// boundary until the answer comes; before that it leaves (a job still asking the server is asked
// to stop and reports by itself).
void AutomaticUpdate::OnExitIdle() {
    // True means the question was put, whatever the answer, so the window stays open. With no job,
    // or one still at the Query stage, control falls through to the exit below.
    if (m_running && AskToAbort(m_running->Gate().Hold()))
        return;
    WriteLog("********Automatic Update exited************");
    StopJobs();
    UpdateButton()->setEnabled(true);
    ReturnToMain();
}

// The question of the stage under way; false, and the job let go, before the download.
bool AutomaticUpdate::AskToAbort(AutomaticStage stage) {
    // Hold has already stopped the job at its gate, so even without a question it needs an answer
    // to move on; OnExitIdle then requests the stop.
    if (stage == AutomaticStage::Query) {
        m_running->Gate().Answer(false);
        return false;
    }
    const std::string question =
        stage == AutomaticStage::Download
            ? LanguageText(TextId::AbortDownloadQuestion)
            : LanguageText(TextId::UpdateRunning) + "\n" + LanguageText(TextId::AbortItQuestion);
    // The finish callback can run while this box is open and clear m_running, hence the second
    // test before answering. Yes sends true to the gate, No sends false and the update carries on.
    const bool abort =
        Prompts().ShowMessage(question, LanguageText(TextId::Information), BoxKind::Question,
                              BoxButtons::YesNo) == BoxAnswer::Yes;
    // The job may have ended while the question was open.
    if (m_running)
        m_running->Gate().Answer(abort);
    return true;
}

void AutomaticUpdate::StopJobs() {
    // Only a request: the job may still be running when this returns, and m_running stays set
    // until its finish callback.
    m_job.RequestStop();
}

std::string AutomaticUpdate::NavigationLogLine(UpdateNav target) const {
    switch (target) {
    case UpdateNav::Manual:
        return "Manual Update invoked from Automatic Update";
    case UpdateNav::Resource:
        return "Resource Update invoked from Automatic Update";
    // Other targets yield an empty line.
    default:
        return {};
    }
}

void AutomaticUpdate::SetDownloadBlink(bool on) {
    if (on)
        m_downloadBlinker.Start(ProgressText(), UiText(TextId::Downloading),
                                CurrentLinkTiming().ScaleMs(kDownloadBlinkMs));
    else
        m_downloadBlinker.Stop();
}

void AutomaticUpdate::ClearOffer() {
    m_features->clear();
    m_version->clear();
}
