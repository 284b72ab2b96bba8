#pragma once
// The "Plan details" dialog: lists the plans the instrument holds, receives the chosen ones as
// .CAN files and deletes them on the instrument. Each step runs as a job; the dialog only shows
// their results. The editor reads ReceivedPaths() once the dialog has closed.
#include "ui/widgets/JobSlot.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class ReceivePlans : public QDialog {
    Q_OBJECT
public:
    explicit ReceivePlans(QWidget* parent = nullptr);

    // Full paths of the files received in this dialog, in receive order.
    const std::vector<std::string>& ReceivedPaths() const { return m_strReceivedPaths; }

    void OnBnClickedReceive();
    void OnBnClickedDeleteSelected();

    QListWidget* PlanList() const { return m_list; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartListing();
    void OnListed(bool listed, const std::vector<std::string>& rows);
    std::vector<std::string> SelectedRows() const;
    void SetButtonsEnabled(bool enable);
    bool JobRunning() const;
    void EndWhenIdle();

    QListWidget* m_list = nullptr;
    QPushButton* m_receive = nullptr;
    QPushButton* m_deleteSelected = nullptr;
    QLabel* m_status = nullptr;
    std::vector<std::string> m_strReceivedPaths;
    std::vector<std::string> m_arrSelectedRows;
    bool m_closeWhenIdle = false;
    JobSlot m_listThread{this};
    JobSlot m_receiveThread{this};
    JobSlot m_deleteThread{this};
};
