/*
 * Puts two scroll areas side by side and keeps their vertical positions equal, so that the branch
 * rows stay level with the report rows. The constructor builds the left side first, then hands its
 * branch page and Block box to the report page through Start(). Each time the report page rebuilds
 * its grid, the left side is given a new height. Closing goes through closeEvent(), which asks the
 * report page whether it is writing.
 */
#include "ui/reports/ReportHolder.h"

#include "reports/RegulatoryRules.h"
#include "ui/reports/BranchType.h"
#include "ui/reports/RegulatoryGeometry.h"
#include "ui/reports/ReportLogo.h"
#include "ui/reports/Tdt2006Dlg.h"
#include "ui/widgets/UiText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The extra 80 pixels lie left of the branch page, which BuildLeftSide() moves to x = 80.
constexpr int kLeftWidth = BranchType::kWidth + 80;

QLabel* LogoLabel(QWidget* parent) {
    QLabel* label = ScaledLogoLabel(parent);
    const QPixmap logo = label->pixmap();
    // Without a logo the label keeps its default geometry. A logo wider than the left side is cut
    // to its width.
    if (!logo.isNull())
        label->setGeometry(0, 4, std::min(logo.width(), kLeftWidth), logo.height());
    return label;
}

QLabel* GreyLabel(TextId text, QWidget* parent) {
    auto* label = new QLabel(UiText(text), parent);
    label->setStyleSheet("background: #CCCCCC;");
    return label;
}

} // namespace

ReportHolder::ReportHolder(CTdt2006Dlg* reportPage, int reportType, QWidget* parent)
    : QDialog(parent), m_reportPage(reportPage) {
    setObjectName("reportHolder");
    setWindowTitle(QString::fromStdString(RegulatoryCaption(reportType)));
    m_reportArea = new QScrollArea(this);
    m_reportArea->setObjectName("reportArea");
    m_reportArea->setWidget(reportPage);
    // The page keeps its own size and is scrolled, not stretched to the area.
    m_reportArea->setWidgetResizable(false);
    m_branchArea = new QScrollArea(this);
    m_branchArea->setObjectName("branchArea");
    m_branchArea->setWidget(BuildLeftSide());
    m_branchArea->setFixedWidth(kLeftWidth + 4);
    // Hidden bars still hold a range and a value, so the area can be scrolled from code and by the
    // wheel.
    m_branchArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_branchArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_branchArea);
    layout->addWidget(m_reportArea, 1);
    connect(m_reportArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { MirrorScroll(m_reportArea, m_branchArea, value); });
    // Mirrored in this direction too, so that scrolling over the branch page moves the report.
    connect(m_branchArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { MirrorScroll(m_branchArea, m_reportArea, value); });
    // Needs the branch page and the Block box, which exist once BuildLeftSide() has run.
    reportPage->Start(m_branchPage, m_block);
    connect(reportPage, &CTdt2006Dlg::GridRebuilt, this, [this] { FitLeftSide(); });
    FitLeftSide();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On an available area of 1366 by 728 this gives 1200 by 668: the width meets its cap, the
    // height is the screen's less 60.
    setFixedSize(std::min(1200, screen.width() - 40), std::min(760, screen.height() - 60));
}

QWidget* ReportHolder::BuildLeftSide() {
    auto* side = new QWidget;
    side->setFixedWidth(kLeftWidth);
    LogoLabel(side);
    GreyLabel(TextId::BroadcastLabel, side)
        ->setGeometry(0, kRegulatoryBroadcastTop, kLeftWidth - 4, 20);
    GreyLabel(TextId::BlockLabel, side)->setGeometry(0, kRegulatorySelectorTop, 60, 22);
    m_block = new QCheckBox(side);
    m_block->setObjectName("blockBox");
    m_block->setToolTip(UiText(TextId::IncludeBlockTip));
    m_block->setGeometry(64, kRegulatorySelectorTop, 24, 22);
    m_branchPage = new BranchType(side);
    m_branchPage->move(kLeftWidth - BranchType::kWidth, kRegulatoryGridTop);
    return side;
}

// As tall as the report page, so that both scroll alike.
void ReportHolder::FitLeftSide() {
    // QRect::bottom() is top + height - 1, hence the 1 added to get the full extent.
    m_branchArea->widget()->setFixedHeight(
        std::max(m_branchPage->geometry().bottom() + 1, m_reportPage->height()));
}

// The flag stops the second bar's own signal from coming back. If the source moves to 300 and the
// other bar ends at 280, the resulting signal for 280 returns here and the source stays at 300. A
// value the source bar no longer holds is out of date and is dropped.
void ReportHolder::MirrorScroll(QScrollArea* from, QScrollArea* to, int value) {
    if (m_mirroring || from->verticalScrollBar()->value() != value) {
        return;
    }
    m_mirroring = true;
    to->verticalScrollBar()->setValue(value);
    m_mirroring = false;
}

void ReportHolder::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter is swallowed as well, since QDialog would pass it to a default button.
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// While the report page writes, only its Cancel ends the writing: the frame stays open.
void ReportHolder::closeEvent(QCloseEvent* event) {
    if (m_reportPage->IsWriting()) {
        event->ignore();
        return;
    }
    event->accept();
    // QDialog's own close handler calls reject(), which is empty in this class, so the window
    // would stay open. Calling done() directly hides it and ends the modal run.
    done(QDialog::Rejected);
}
