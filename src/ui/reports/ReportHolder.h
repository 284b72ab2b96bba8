#pragma once
// The frame of the regulatory reports: the branch page on the left, the report page on the right,
// both scrolling together vertically; the Block box and the broadcast label beside the page's
// rows. Application-modal; only its close box closes it.
#include <QDialog>

class BranchType;
class CTdt2006Dlg;
class QCheckBox;
class QScrollArea;

class ReportHolder : public QDialog {
    Q_OBJECT
public:
    // parent: the window it is shown over (the datalogger page); none in tests.
    ReportHolder(CTdt2006Dlg* reportPage, int reportType, QWidget* parent = nullptr);

    BranchType* BranchPage() const { return m_branchPage; }
    QCheckBox* BlockBox() const { return m_block; }
    QScrollArea* ReportArea() const { return m_reportArea; }
    QScrollArea* BranchArea() const { return m_branchArea; }

    // Escape and the window's own reject do nothing; the close box ends the run, except while
    // the report page writes.
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CTdt2006Dlg* m_reportPage;
    BranchType* m_branchPage = nullptr;
    QCheckBox* m_block = nullptr;
    QScrollArea* m_reportArea = nullptr;
    QScrollArea* m_branchArea = nullptr;
    bool m_mirroring = false;

    QWidget* BuildLeftSide();
    void FitLeftSide();
    void MirrorScroll(QScrollArea* from, QScrollArea* to, int value);
};
