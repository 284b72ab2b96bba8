#pragma once
// What the four update windows share: the background, the product title and the window title,
// the row of navigation buttons, the progress page the update engine writes to, the logo, the
// Update and Exit buttons with their tooltips. A window is found by its finding name (its object
// name), whatever its caption says. The Exit button and the close box take one path: while a
// firmware run is under way they ask whether to abort it, which only requests the stop.
#include "core/TextIds.h"
#include "core/UpdateProgress.h"
#include "ui/main/ReturnMarks.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <string>

class QLabel;
class QProgressBar;
class QVBoxLayout;
class ThemeButton;
class UpdateProgressRouter;

enum class UpdateNav { Automatic, Manual, Resource, Profile, Advanced };
inline constexpr int kUpdateNavCount = 5;

struct UpdateWindowSetup {
    QString findingName;           // "Automatic", "Manual", "Profile", "Boot"
    TextId title;                  // caption and title while the window is shown
    UpdatePage page;               // the page whose progress the window shows
    UpdateNav own;                 // this window's own navigation button (no action)
    TextId exitTip;                // tooltip of the Exit button
    bool ReturnMarks::*returnMark; // set when the Advanced-utilities window is opened from here
};

class UpdateWindowBase : public QWidget {
    Q_OBJECT
public:
    UpdateWindowBase(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router,
                     UpdateWindowSetup setup);

    const QString& FindingName() const { return m_setup.findingName; }
    ThemeButton* UpdateButton() const { return m_update; }
    ThemeButton* ExitButton() const { return m_exit; }
    ThemeButton* NavButton(UpdateNav nav) const { return m_nav[static_cast<size_t>(nav)]; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QLabel* ProgressText() const { return m_progressText; }
    QLabel* StatusLine() const { return m_statusLine; }

    // The Exit button and the close box.
    void OnExit();
    // Puts the finding name back as caption, hides this window and shows the named one.
    bool LeaveFor(const QString& findingName);
    void ReturnToMain() { LeaveFor("Velmora 3"); }

protected:
    // The derived window's own controls go between the navigation row and the progress page.
    QVBoxLayout* ContentLayout() const { return m_content; }
    // Fixes the size once the derived window has added its controls.
    void FinishLayout();

    // A navigation button other than the window's own. The default leaves for the window
    // named, with NavigationLogLine written first and the window's jobs asked to stop.
    virtual void OnNavigate(UpdateNav target);
    void NavigateTo(UpdateNav target);
    virtual std::string NavigationLogLine(UpdateNav) const { return {}; }
    // The day-log banner written when the Advanced-utilities window is opened from here.
    virtual std::string AdvancedBanner() const;
    // Asks every job of the window to stop (never waits).
    virtual void StopJobs() = 0;
    // Exit when no firmware run is under way.
    virtual void OnExitIdle() = 0;
    virtual void OnUpdate() = 0;
    // The texts and looks of the controls, applied on every show and hide.
    virtual void ApplyTexts();
    // While a job works: Update and the navigation row disabled, Exit reads Cancel.
    void SetBusy(bool busy);
    // The progress bar at 0, the progress text and the status line empty.
    void ClearProgressPage();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    QLayout* BuildNavigationRow();
    QLayout* BuildProgressPage();
    QLayout* BuildButtonRow();
    void CreateToolTips();
    void LoadLogo();
    void SizeNavigationButtons();

    UpdateWindowSetup m_setup;
    ReturnMarks& m_marks;
    QPixmap m_background;
    QLabel* m_product = nullptr;
    QLabel* m_title = nullptr;
    std::array<ThemeButton*, kUpdateNavCount> m_nav{};
    QVBoxLayout* m_content = nullptr;
    QLabel* m_progressCaption = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressTextCaption = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_logo = nullptr;
    ThemeButton* m_update = nullptr;
    ThemeButton* m_exit = nullptr;
    bool m_busy = false;
};

// Looks shared by the update windows' labels. A label of changing text takes the width its row
// gives it and cuts what is longer; a caption takes the width its text needs.
QLabel* UpdateLabel(QWidget* parent, const char* style, const char* name = nullptr);
QLabel* UpdateCaption(QWidget* parent);
inline constexpr const char* kCaptionStyle = "color: black; background: rgb(192,192,192);";
