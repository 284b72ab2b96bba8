#include "ui/main/BrantixGui.h"

#include "core/DayLog.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "ui/main/WindowDirectory.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QUrl>
#include <QVBoxLayout>

BrantixGui* g_pBrantixGui = nullptr;

BrantixGui::BrantixGui(QWidget* mainWindow, const ReturnMarks& marks)
    : QWidget(mainWindow, Qt::Window), m_marks(marks), m_statusText(new QLabel(this)),
      m_detectButton(new ThemeButton(this)), m_exitButton(new ThemeButton(this)) {
    setObjectName("Brantix");
    setWindowTitle("Brantix");
    m_statusText->setObjectName("AdvStatusText");
    m_statusText->setStyleSheet("color: rgb(192,0,0); font: bold 15px 'Arial';");
    m_detectButton->setObjectName("AdvDetect");
    m_detectButton->SetSkin("Tahoma", 1);
    m_exitButton->SetSkin("Tahoma", 1);
    connect(m_exitButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_detectButton);
    buttons->addStretch();
    buttons->addWidget(m_exitButton);
    auto* layout = new QVBoxLayout(this);
    BuildMenu();
    layout->addWidget(m_statusText);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(560, 360);
    g_pBrantixGui = this;
}

void BrantixGui::BuildMenu() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName("AdvMenu");
    QMenu* file = bar->addMenu(QString());
    file->setObjectName("AdvFileMenu");
    file->addAction(QString(), this, &QWidget::close)->setObjectName("AdvExit");
    QMenu* help = bar->addMenu(QString());
    help->setObjectName("AdvHelpMenu");
    help->addAction(QString(), this, &BrantixGui::OnHelpManual)->setObjectName("AdvManual");
    bar->setNativeMenuBar(false);
    layout()->setMenuBar(bar);
}

void BrantixGui::UpdateTexts() {
    m_detectButton->setText(UiText(TextId::Detect));
    m_exitButton->setText(UiText(TextId::Exit));
    if (auto* bar = findChild<QMenuBar*>("AdvMenu")) {
        findChild<QMenu*>("AdvFileMenu")->setTitle(UiText(TextId::Exit));
        findChild<QMenu*>("AdvHelpMenu")->setTitle(UiText(TextId::Help));
        findChild<QAction*>("AdvExit")->setText(UiText(TextId::Exit));
        findChild<QAction*>("AdvManual")->setText(UiText(TextId::Manual));
        bar->update();
    }
}

void BrantixGui::OnHelpManual() {
    const QString path =
        QString::fromStdString(g_strProgramFolder + "/Help/" + GetSelectedLanguage() + ".chm")
            .trimmed();
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void BrantixGui::showEvent(QShowEvent* event) {
    setWindowTitle(UiText(TextId::AdvancedUtilities));
    UpdateTexts();
    QWidget::showEvent(event);
}

void BrantixGui::closeEvent(QCloseEvent* event) {
    event->ignore();
    WriteLog("Advanced utilities exited");
    setWindowTitle("Brantix");
    if (!HandOverTo(this, m_marks.Target()))
        HandOverTo(this, "Velmora 3");
}
