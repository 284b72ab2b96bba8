#pragma once
// Shows due firmware reminders (start-up list) or asks for one instrument (single mode), and
// postpones or deletes each reminder file as the user chooses.
#include "core/ReminderStore.h"

#include <QDialog>

#include <ctime>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;

class CVM3ReminderDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVM3ReminderDlg(QWidget* parent, std::string reminderFolder);

    // Reads the folder; when something is due, lists it and shows the dialog modeless.
    bool LoadDueReminders(const ReminderDate& today);
    // Runs the dialog modally for one instrument; true when it has closed.
    bool ShowForEquipment(const std::string& name, const std::string& productNumber,
                          const std::string& version);

    bool IsListPending() const { return m_bListPending; }
    bool IsSinglePending() const { return m_bSinglePending; }
    int ItemCount() const { return static_cast<int>(m_reminders.size()); }
    int ContentHeight() const { return m_nContentHeight; }
    // The radio buttons of item i (three per item).
    QRadioButton* ChoiceButton(int item, int choice) const;
    // Clock of the choices; tests fix it.
    void SetClock(std::time_t (*now)()) { m_now = now; }

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildContent();
    void AddChoiceGroup(QWidget* content, const QString& caption, const QRect& box, int top,
                        int item);
    int AddNumberedLines(QWidget* content);
    void SaveReminders();

    CReminderStore m_store;
    std::vector<Reminder> m_reminders;
    std::string m_strName, m_strProductNumber, m_strVersion;
    std::vector<int> m_choices;
    std::vector<QRadioButton*> m_radios;
    bool m_bSingleMode = false;
    bool m_bListPending = false;
    bool m_bSinglePending = false;
    int m_nContentHeight = 0;
    std::time_t (*m_now)() = [] { return std::time(nullptr); };
};

// The caption of an item's group: Model text, name, seven blanks, Product No text, number.
QString ReminderGroupCaption(const std::string& name, const std::string& productNumber);
// A line of the numbered list: the number and name, and in a column of its own the product number.
QString ReminderListName(int index, const std::string& name);
QString ReminderListProduct(const std::string& productNumber);
