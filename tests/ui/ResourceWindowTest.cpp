#include "core/Settings.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/main/ReturnMarks.h"
#include "ui/resources/ResourceDialogs.h"
#include "ui/resources/Resource_Update.h"
#include "update/UpdateTestFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList Texts(QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

void DoubleClick(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    emit list->itemDoubleClicked(found.front());
}

void SelectOnly(QListWidget* list, const QString& text) {
    list->clearSelection();
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    found.front()->setSelected(true);
}

} // namespace

class ResourceWindowTest : public UpdateTestFixture {
protected:
    void SetUp() override {
        UpdateTestFixture::SetUp();
        WriteText(g_strUserFolder + "/Resource.xml",
                  ConfigText("Resource", {{"1", "Binary"}, {"2", g_strUserFolder}}));
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"ComPort", "0"}}));
        m_main = std::make_unique<QWidget>();
        m_main->setObjectName("Velmora 3");
        m_window = new Resource_Update(m_main.get(), m_marks,
                                       [](const std::string&, const std::string&,
                                          const std::string&) { return std::string(); });
        m_window->show();
    }
    void TearDown() override {
        m_window->StopJobs();
        WaitUntil([&] { return !m_window->IsBusy(); });
        m_main.reset();
        UpdateTestFixture::TearDown();
    }
    InstrumentSimulator& StartComplete() {
        InstrumentSimulator& sim = StartInstrument();
        g_pEquipmentInfo->ModifyIdentity(
            [](EquipmentIdentity& identity) { identity.version = "3.10"; });
        return sim;
    }
    QListWidget* Pane(ResourcePane pane) const { return m_window->PaneList(pane); }
    bool Idle() {
        return WaitUntil([&] { return !m_window->IsBusy(); });
    }

    ReturnMarks m_marks;
    std::unique_ptr<QWidget> m_main;
    Resource_Update* m_window = nullptr;
};

TEST(ResourceDropTest, OnlyThreePairsStartARoad) {
    const ResourcePane panes[] = {ResourcePane::Server, ResourcePane::Pc, ResourcePane::Equipment};
    int roads = 0;
    for (ResourcePane source : panes)
        for (ResourcePane target : panes)
            roads += RoadForDrop(source, target) != DropRoad::None ? 1 : 0;
    EXPECT_EQ(roads, 3);
    EXPECT_EQ(RoadForDrop(ResourcePane::Server, ResourcePane::Pc), DropRoad::ServerToPc);
    EXPECT_EQ(RoadForDrop(ResourcePane::Pc, ResourcePane::Equipment), DropRoad::PcToEquipment);
    EXPECT_EQ(RoadForDrop(ResourcePane::Equipment, ResourcePane::Pc), DropRoad::EquipmentToPc);
    EXPECT_EQ(RoadForDrop(ResourcePane::Pc, ResourcePane::Server), DropRoad::None);
}

TEST_F(ResourceWindowTest, ListReceiveSendBackAndDeleteADataloggerFile) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", "measurements of LOG1");
    QListWidget* equipment = Pane(ResourcePane::Equipment);
    EXPECT_EQ(Texts(equipment), QStringList{"Equipment"});
    DoubleClick(equipment, "Equipment");
    DoubleClick(equipment, "Datalogger");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    EXPECT_EQ(Texts(equipment), (QStringList{"..", "LOG1"}));

    SelectOnly(equipment, "LOG1");
    m_window->OnEquipmentToPc();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    QListWidget* pc = Pane(ResourcePane::Pc);
    EXPECT_EQ(Texts(pc), (QStringList{"..", "LOG1.dl"}));
    EXPECT_EQ(m_window->PcState().model, "VARDEX-II");

    SelectOnly(pc, "LOG1.dl");
    sim.ClearRecords();
    m_window->OnPcToEquipment();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(sim.ReceivedFiles().size(), 1u);
    EXPECT_EQ(sim.ReceivedFiles()[0].data, "measurements of LOG1");
    EXPECT_TRUE(sim.ReceivedFiles()[0].complete);

    ASSERT_TRUE(DrainEvents());
    DoubleClick(equipment, "Equipment");
    DoubleClick(equipment, "Datalogger");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    SelectOnly(equipment, "LOG1");
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    m_window->OnDeleteFromEquipment();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    EXPECT_TRUE(sim.FolderFiles("0A").empty());
    EXPECT_EQ(Texts(equipment), QStringList{".."});
}

TEST_F(ResourceWindowTest, ExitDuringARoadHidesOnlyAfterTheJob) {
    InstrumentSimulator& sim = StartComplete();
    sim.AddInstrumentFile("0A", "LOG1", std::string(5000, 'x'));
    sim.SetStallFrameAfter(200);
    QListWidget* equipment = Pane(ResourcePane::Equipment);
    DoubleClick(equipment, "Equipment");
    DoubleClick(equipment, "Datalogger");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DrainEvents());
    SelectOnly(equipment, "LOG1");
    m_window->OnEquipmentToPc();
    ASSERT_TRUE(sim.WaitForLine("*?FL0ALOG1", 1, 5000));
    m_prompts.QueueAnswer(BoxAnswer::Yes);
    m_window->OnClose();
    EXPECT_FALSE(m_window->isEnabled());
    bool busyWhenHidden = true;
    ASSERT_TRUE(WaitUntil([&] {
        if (m_window->isVisible())
            return false;
        busyWhenHidden = m_window->IsBusy();
        return true;
    }));
    EXPECT_FALSE(busyWhenHidden);
    EXPECT_TRUE(Logged("User aborted in Resource Update and Resource Update exited"));
    EXPECT_FALSE(
        std::filesystem::exists(g_strUserFolder + "/Resource/VARDEX-II/Datalogger/LOG1.dl"));
}

TEST_F(ResourceWindowTest, OptionsWriteAsSoonAsARadioIsClicked) {
    CResourceOption options(m_window);
    EXPECT_TRUE(options.BinaryRadio()->isChecked());
    EXPECT_TRUE(options.DefaultRadio()->isChecked());
    EXPECT_FALSE(options.BrowseButton()->isEnabled());
    options.TextRadio()->click();
    EXPECT_EQ(GetResourceSetting("1"), "Text");
    options.SpecificRadio()->click();
    EXPECT_TRUE(options.PathField()->text().isEmpty());
    EXPECT_TRUE(options.BrowseButton()->isEnabled());
    options.BrowseButton()->click(); // the folder choice is cancelled
    EXPECT_EQ(GetResourceSetting("2"), g_strUserFolder);
    CResourceOption again(m_window);
    EXPECT_TRUE(again.TextRadio()->isChecked());
    EXPECT_TRUE(again.DefaultRadio()->isChecked());
}

TEST_F(ResourceWindowTest, FileAttributeClosesOnlyByOk) {
    ReadWrite dialog(m_window);
    dialog.show();
    EXPECT_TRUE(dialog.ReadWriteRadio()->isChecked());
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    dialog.ReadOnlyRadio()->click();
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        button->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Chosen(), FileAttribute::ReadOnly);
}
