#pragma once
// The channel-plan page of the Advanced-utilities window: the plans of the store, the channels of
// the selected plan, the plan defaults and the message window where every command reports. The
// rules, the list order and the channel edits included, live in the plan logic (src/plans); the
// page shows their results and hands the user's choices over.
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "plans/PlanMessages.h"
#include "plans/PlanSend.h"
#include "plans/PlanSet.h"
#include "plans/UnsavedPlans.h"
#include "ui/widgets/JobSlot.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class ChannelListModel;
class ChannelListView;
class ChannelPlanEditor;
class PlanReadJob;
class PlanSettingsArea;
class PlanStore;
class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class ThemeButton;

class ChannelPlanEditorPage : public QWidget, private IPlanEditorMessages {
    Q_OBJECT
public:
    // Longest text of the message window; reaching it clears the window.
    static constexpr int kMessageLimit = 32767;

    explicit ChannelPlanEditorPage(QWidget* window);
    ~ChannelPlanEditorPage() override;

    PlanStore& Store() { return *m_store; }
    int PlanRowCount() const;
    // Makes the page fit `height`: where its font makes the settings area taller than that room
    // leaves, the lists give up the difference and everything under them moves up.
    void FitHeight(int height);
    // Adds a text at the end of the message window (GUI thread).
    void AppendMessage(const QString& text);
    // Receive Plans, Send all Plans and Send one Plan.
    void SetTransferButtonsEnabled(bool enable);
    void RefreshTexts();
    void UpdateTransferButtons();
    void CreateToolTips();

    // Commands.
    void OnBnClickedNewPlan();
    void OnBnClickedDeletePlan();
    void OnBnClickedPlanUp();
    void OnBnClickedPlanDown();
    void OnBnClickedProtected();
    void OnBnClickedModifiable();
    void OnBnClickedNewChannel();
    void OnBnClickedDeleteChannel();
    void OnBnClickedLoadOnePlan();
    void OnBnClickedReceivePlans();
    void OnBnClickedSaveOnePlan();
    void OnBnClickedSendOnePlan();
    void OnBnClickedSendAllPlans();
    void OnBnClickedLoadPlanSet();
    void OnBnClickedSavePlanSet();
    void OnNmClickPlanList();
    void OnNmClickChannelList();
    void OnBnClickedVideo();
    void OnBnClickedCentre();

    // Lists the plan just loaded into record `row` from `path`; gives the row's label.
    std::string AddPlanToList(int row, const std::string& path);
    void ShowPlan();
    void ClearEditor();
    void ClearPage();
    // Every plan back to what was last loaded, received or saved; plans never saved go.
    void DiscardUnsavedChanges();
    // Applies the name and frequency edits to the remembered channel.
    void ApplyChannelEdit();
    void OnEnKillfocusChannelName();
    void OnEnKillfocusPlanName();
    void OnEnKillfocusSpacing();
    // Grey or enable the whole page, the window's Detect, port list and Exit, and its menu bar.
    void DisableEditor();
    void EnableEditor();
    bool IsSending() const { return m_bSending; }
    // True while plan files are read or written, or what was read is listed; the page is greyed
    // meanwhile.
    bool IsWorking() const { return m_fileJob.IsRunning() || m_listing; }

    QListWidget* PlanList() const { return m_planList; }
    ChannelListView* ChannelList() const { return m_channelList; }
    QListWidget* ConfigList() const { return m_configList; }
    QListWidget* HeaderList() const { return m_headerList; }
    QTextEdit* MessageWindow() const { return m_messages; }
    QProgressBar* ProgressBar() const { return m_progress; }
    int EditPlanIndex() const { return m_nEditPlanIndex; }
    int EditChannelIndex() const { return m_nEditChannelIndex; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Connect();
    void Append(const std::string& text) override;
    void ProgressRange(int maximum) override;
    void ProgressPosition(int position) override;
    // The bar at rest: empty, not a busy indicator.
    void ShowProgressIdle();
    void LoadReceivedPlans(const std::vector<std::string>& paths);
    // Lists what the job read; `before` reports each file first.
    void ListReadPlans(PlanReadJob& job, const std::function<void(const std::string&)>& before);
    // The page as Load Plan Set works on it; the row of the last plan listed goes to `listed`.
    PlanSetPage PlanSetControls(int* listed = nullptr);
    // A plan just read gets its row, shown later (the last of a load is shown once).
    std::string ListPlanRow(int row, const std::string& path);
    void ShowListedPlan(int row);
    void ListPlanSetPart();
    template <class JobType>
    void StartFileJob(std::unique_ptr<JobType> job,
                      std::type_identity_t<std::function<void(JobType&)>> onDone,
                      std::function<void()> always = {});
    void EndFileJob();
    void Report(TextId text, const char* logLine, BoxKind kind);
    int SelectedPlan() const;
    int SelectedChannel() const;
    void SelectPlanRow(int row);
    void SetSaveButtonsEnabled(bool enable);
    void ShowSpacingControls(bool show);
    void SetProtectionRadios(bool modifiable);
    void ChangeSelectedProtection(std::string_view protection);
    void UncheckPlanRadios();
    // Empties the lists and edits; the store stays.
    void ClearLists();
    void ShowChannelConfig();
    void ForgetEditedRows();
    void RememberPlanRow();
    void RememberChannelRows();
    bool EditedChannelExists() const;
    bool TypedChannelNameFits();
    // The remembered channel's label from the name edit and this frequency text.
    void RenameEditedChannel(const std::string& frequencyText);
    bool MoveByArrow(QAbstractItemView* list, int key);
    void EmptyChannelFields();
    std::string RowName(int row) const;
    std::vector<std::string> RowLabels() const;
    void ReportPlanWithoutChannels(const std::string& name, BoxKind kind);
    void SetEditorEnabled(bool enable);
    void StartSending(std::vector<PlanToSend> plans, bool all);
    void OnSendFinished(bool all, bool sent);
    void EndSending();

    std::unique_ptr<PlanStore> m_store;
    std::unique_ptr<ChannelPlanEditor> m_rules;
    // Asked with every other holder of unsaved work on the way out of the program.
    UnsavedPlansHolder m_unsavedPlans;
    UnsavedWorkEntry m_unsavedPlansEntry{m_unsavedPlans};
    int m_nEditPlanIndex = -1;
    int m_nEditChannelIndex = -1;
    bool m_bSending = false;

    QListWidget* m_planList = nullptr;
    ChannelListView* m_channelList = nullptr;
    ChannelListModel* m_channelRows = nullptr;
    QListWidget* m_configList = nullptr;
    QListWidget* m_headerList = nullptr;
    QTextEdit* m_messages = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_planName = nullptr;
    QComboBox* m_band = nullptr;
    QLineEdit* m_channelName = nullptr;
    QLineEdit* m_frequency = nullptr;
    QLineEdit* m_spacing = nullptr;
    QLabel* m_spacingLabel = nullptr;
    QRadioButton* m_video = nullptr;
    QRadioButton* m_centre = nullptr;
    QRadioButton* m_protected = nullptr;
    QRadioButton* m_modifiable = nullptr;
    QPushButton* m_loadPlanSet = nullptr;
    QPushButton* m_loadOnePlan = nullptr;
    QPushButton* m_receivePlans = nullptr;
    QPushButton* m_savePlanSet = nullptr;
    QPushButton* m_saveOnePlan = nullptr;
    QPushButton* m_sendAllPlans = nullptr;
    QPushButton* m_sendOnePlan = nullptr;
    ThemeButton* m_newPlan = nullptr;
    ThemeButton* m_deletePlan = nullptr;
    ThemeButton* m_planUp = nullptr;
    ThemeButton* m_planDown = nullptr;
    ThemeButton* m_newChannel = nullptr;
    ThemeButton* m_deleteChannel = nullptr;
    PlanSettingsArea* m_settings = nullptr;
    std::vector<std::pair<QLabel*, TextId>> m_captions;
    JobSlot m_sendThread{this};
    JobSlot m_fileJob{this};
    // Lines kept back while a file job's result is listed.
    std::optional<QString> m_heldMessages;
    // A plan set being listed, and the row of the last plan listed.
    std::unique_ptr<PlanSetListing> m_listing;
    int m_listedRow = -1;
};
