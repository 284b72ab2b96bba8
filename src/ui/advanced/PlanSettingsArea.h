#pragma once
// The settings area of the plan page: the option lists, edits and add buttons of the selected
// channel's settings and of the plan defaults, and their two "Delete selected" buttons. Which
// controls a standard enables, the band rule and what an addition stores all come from the plan
// rules; this widget shows their outcomes in the page's lists.
#include "plans/ChannelPlanEditor.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CImageButton;
class ChannelListView;
class PlanStore;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class ThemeButton;

// The page's controls the settings area works with.
struct PlanPageControls {
    QListWidget* plans = nullptr;
    ChannelListView* channels = nullptr;
    QListWidget* config = nullptr; // the selected channel's settings
    QListWidget* header = nullptr; // the plan defaults
    QComboBox* band = nullptr;
};

class PlanSettingsArea : public QWidget {
    Q_OBJECT
public:
    PlanSettingsArea(PlanStore& store, ChannelPlanEditor& rules, const PlanPageControls& page,
                     QWidget* parent);

    void RefreshTexts();
    void CreateToolTips();
    // Shows the Type of the selected channel and of the selected plan's defaults, with the
    // controls each enables; "ANALOG" where none is stored.
    void ShowSelection();

signals:
    // The user chose a band (the page shows or hides its spacing controls).
    void BandChosen(const QString& band);

private:
    // A choice setting of the channel: its list and add button.
    struct ChoiceRow {
        ChannelSetting setting;
        QComboBox* list = nullptr;
        CImageButton* add = nullptr;
    };
    // A typed setting: its edit and add button.
    struct TypedRow {
        QLineEdit* edit = nullptr;
        CImageButton* add = nullptr;
    };

    void BuildChannelRows(QGridLayout* grid);
    void BuildHeaderRows(QGridLayout* grid);
    void FillOptionLists();
    void Connect();

    void OnCbnSelchangeType();
    void OnCbnSelchangeHeaderType();
    void OnCbnSelchangeSystem();
    void OnCbnSelchangeHeaderSystem();
    void OnCbnSelchangeBand();
    void ApplyChannelState(const ChannelFieldState& state);
    void ApplyHeaderState(const HeaderFieldState& state);

    void AddChannelChoice(const ChoiceRow& row);
    void AddChannelTyped(SettingOutcome (ChannelPlanEditor::*add)(PlanSelection, std::string_view),
                         QLineEdit* edit);
    void DeleteChannelSetting();
    void AddHeaderChoice(SettingOutcome (ChannelPlanEditor::*add)(int, std::string_view),
                         QComboBox* list);
    void AddHeaderBandwidth();
    void DeleteHeaderSetting();
    void ShowChannelOutcome(const SettingOutcome& outcome);
    void ShowHeaderOutcome(const SettingOutcome& outcome);
    void ShowOutcome(QListWidget* list, const SettingOutcome& outcome,
                     const std::function<std::vector<std::string>()>& rows);

    PlanSelection Selection() const;
    QString Band() const;
    const ChoiceRow& Choice(ChannelSetting setting) const;

    PlanStore& m_store;
    ChannelPlanEditor& m_rules;
    PlanPageControls m_page;

    QLabel* m_optionsCaption = nullptr;
    QLabel* m_defaultsCaption = nullptr;
    std::array<ChoiceRow, 8> m_choices{};
    TypedRow m_offset;
    TypedRow m_bandwidth;
    TypedRow m_symbolRate;
    QLabel* m_bandwidthUnit = nullptr;
    ThemeButton* m_deleteChannelSetting = nullptr;

    QComboBox* m_headerType = nullptr;
    QComboBox* m_headerSystem = nullptr;
    QComboBox* m_headerLnb = nullptr;
    QLineEdit* m_headerBandwidth = nullptr;
    QLabel* m_headerBandwidthUnit = nullptr;
    CImageButton* m_addHeaderType = nullptr;
    CImageButton* m_addHeaderSystem = nullptr;
    CImageButton* m_addHeaderBandwidth = nullptr;
    CImageButton* m_addHeaderLnb = nullptr;
    ThemeButton* m_deleteHeaderSetting = nullptr;
};
