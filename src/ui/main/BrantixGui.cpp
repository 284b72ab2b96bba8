#include "ui/main/BrantixGui.h"

#include "core/DayLog.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "ui/main/AboutDlg.h"
#include "ui/main/WindowDirectory.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include <filesystem>

BrantixGui* g_pBrantixGui = nullptr;

namespace {

constexpr QSize kWindowSize(560, 360);
constexpr QSize kButtonSize(150, 30);
constexpr int kStatusHeight = 20;

// The manual of the chosen language, else the English one: not every language has its own.
std::string ManualPath() {
    const std::string folder = g_strProgramFolder + "/Help/";
    const std::string own =
        folder + QString::fromStdString(GetSelectedLanguage()).trimmed().toStdString() + ".html";
    const std::string english = folder + "English.html";
    return std::filesystem::exists(own) || !std::filesystem::exists(english) ? own : english;
}

} // namespace

BrantixGui::BrantixGui(QWidget* mainWindow, const ReturnMarks& marks)
    : QWidget(mainWindow, Qt::Window), m_marks(marks), m_statusText(new QLabel(this)),
      m_detectButton(new ThemeButton(this)), m_exitButton(new ThemeButton(this)) {
    setObjectName("Brantix");
    setWindowTitle("Brantix");
    m_statusText->setObjectName("AdvStatusText");
    m_statusText->setStyleSheet("color: rgb(192,0,0); font: bold 15px 'Arial';");
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setFixedHeight(kStatusHeight);
    m_statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_detectButton->setObjectName("AdvDetect");
    m_detectButton->setFixedSize(kButtonSize);
    m_exitButton->setFixedSize(kButtonSize);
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
    setFixedSize(kWindowSize);
    KeepWindowUnmaximised(this);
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
    help->addAction(QString(), this, &BrantixGui::OnAbout)->setObjectName("AdvAbout");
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
        findChild<QAction*>("AdvAbout")->setText(UiText(TextId::AboutUs));
        bar->update();
    }
}

void BrantixGui::OnHelpManual() {
    OpenFileWithDesktop(ManualPath());
}

void BrantixGui::OnAbout() {
    CAbout about(this);
    about.exec();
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
