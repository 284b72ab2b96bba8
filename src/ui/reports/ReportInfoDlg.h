#pragma once
// The certificate window: named rows whose values are typed in place, loaded from and saved to
// the certificate files. 3 rows for the generic reports, 11 for the installation certificate.
#include "reports/CertificateDialog.h"

#include <QDialog>

#include <string>
#include <vector>

class QTableWidget;

class CReportInfoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kValueMaxLength = 35;

    // Any count but 3 takes the 11-row form.
    explicit CReportInfoDlg(int rowCount, QWidget* parent = nullptr);

    int m_nRowCount = 0;
    std::vector<std::string> m_arrNames;
    std::vector<std::string> m_arrValues;

    QTableWidget* List() const { return m_list; }
    void OnLoadFromFile();
    void OnSaveToFile();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTableWidget* m_list = nullptr;

    void ShowValues();
};

// Asks the rows through the window, run modally on the GUI thread.
class ReportInfoDialogSource : public ICertificateDialog {
public:
    explicit ReportInfoDialogSource(QWidget* parent) : m_parent(parent) {}
    std::optional<std::vector<std::string>> AskRows(int rowCount) override;

private:
    QWidget* m_parent;
};
