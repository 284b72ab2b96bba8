// The plan page's transfers: plans sent to the simulated instrument (each block checked by its
// checksum there), the refusals before anything goes, a failure ending the run, plan sets saved
// and loaded back, and the ways out of the program while plans are on their way.
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "link/EquipmentId.h"
#include "link/LinkTiming.h"
#include "plans/ChannelEdit.h"
#include "plans/PlanStore.h"
#include "ui/PlanPageFixture.h"
#include "ui/UiWait.h"
#include "ui/UnsavedPlansQuestion.h"
#include "ui/widgets/JobRunner.h"

#include <QAction>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

class PlanTransferPage : public PlanPageFixture {
protected:
    void SetUp() override {
        PlanPageFixture::SetUp();
        m_root = m_data / "plans";
        fs::create_directories(m_root);
        m_sim = &AddInstrument(VardexIIProfile());
        OpenPlanPage();
        Identify(VardexIIProfile().idWord);
    }

    // The instrument as a detection leaves it; the ID word decides what its plans may hold.
    void Identify(const std::string& idWord) {
        const SimProfile profile = VardexIIProfile();
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.name = profile.name;
            identity.version = "1.00";
            identity.port = m_sim->SlavePath();
            identity.baudRate = profile.baud;
            identity.commandType = profile.commandType;
        });
        ParseEquipmentId(idWord);
        m_page->UpdateTransferButtons();
    }

    // A plan listed as a loaded one is; its channels lie 8 MHz apart, each with `system` set.
    int AddPlan(const std::string& name, const std::string& band, const std::string& tag,
                int channels, const std::string& system = {}) {
        PlanStore& store = m_page->Store();
        const int row = store.NewPlan();
        store.Record(row).m_strBand = band;
        store.SetProtection(row, tag);
        for (int i = 0; i < channels; ++i) {
            const int64_t video = band == "SAT" ? 11250250 + 20000 * i : 474000 + 8000 * i;
            PlanChannel channel;
            channel.video = std::to_string(video);
            channel.centre = MhzText(band == "SAT" ? video : video + 2750);
            channel.label = ChannelLabel("CH" + std::to_string(i), video);
            channel.Setting(ChannelSetting::System) = system;
            store.AddChannel(row, i, channel);
        }
        m_page->AddPlanToList(row, (m_root / (name + ".CAN")).string());
        m_page->UpdateTransferButtons();
        return row;
    }

    std::string Image(int row) const { return *m_page->Store().BuildPlanImage(row, false); }
    void Click(const char* button) const {
        m_page->findChild<QPushButton*>(button)->click();
        WaitForPlanFiles();
    }
    std::string Messages() const { return m_page->MessageWindow()->toPlainText().toStdString(); }
    static std::string Text(TextId id) { return LanguageText(id); }

    bool WaitForSendEnd() const {
        const bool ended = WaitUntil([this] { return !m_page->IsSending(); });
        DrainEvents();
        return ended;
    }

    // The names announced with "*FL", in order.
    std::vector<std::string> AnnouncedNames() const {
        std::vector<std::string> names;
        for (const SimReceivedFile& file : m_sim->ReceivedFiles())
            names.push_back(file.name);
        return names;
    }

    // Each plan arrived whole in its folder: every block acknowledged, the data the plan's image.
    void ExpectStored(const std::string& folder, const std::string& name,
                      const std::string& image) const {
        SCOPED_TRACE(name);
        bool found = false;
        for (const SimReceivedFile& file : m_sim->ReceivedFiles()) {
            if (file.name != name)
                continue;
            found = true;
            EXPECT_EQ(file.folderCode, folder);
            EXPECT_TRUE(file.complete);
            EXPECT_EQ(file.declaredLength, image.size());
            EXPECT_EQ(file.blocks, static_cast<int>((image.size() + 49) / 50));
            EXPECT_EQ(file.data, image);
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(m_sim->FileContent(folder, name), image);
    }

    // Nothing is left greyed or marked busy once a run has ended, whichever way.
    void ExpectPageReleased() const {
        EXPECT_FALSE(m_page->IsSending());
        EXPECT_FALSE(g_bPlanTransferBusy);
        EXPECT_TRUE(m_page->isEnabled());
        BrantixGui* window = m_window->Brantix();
        for (const char* name : {"AdvDetect", "AdvPortCombo", "AdvExitButton"})
            EXPECT_TRUE(window->findChild<QWidget*>(name)->isEnabled()) << name;
        for (QAction* entry : window->findChild<QMenuBar*>("AdvMenu")->actions())
            EXPECT_TRUE(entry->isEnabled());
        EXPECT_EQ(m_page->ProgressBar()->value(), 0);
    }

    void ExpectPageGreyed() const {
        EXPECT_TRUE(g_bPlanTransferBusy);
        EXPECT_FALSE(m_page->isEnabled());
        BrantixGui* window = m_window->Brantix();
        for (const char* name : {"AdvDetect", "AdvPortCombo", "AdvExitButton"})
            EXPECT_FALSE(window->findChild<QWidget*>(name)->isEnabled()) << name;
        for (QAction* entry : window->findChild<QMenuBar*>("AdvMenu")->actions())
            EXPECT_FALSE(entry->isEnabled());
    }

    InstrumentSimulator* m_sim = nullptr;
    fs::path m_root;
};

// Send one takes the folder from the radios, Send all from each record's own tag; both leave the
// plans whole on the instrument and the page as it was.
TEST_F(PlanTransferPage, SendOneAndSendAllStoreWholePlansInTheirFolders) {
    AddPlan("ALPHA.1", "TER", "MOD", 3);
    AddPlan("BETA", "SAT", "PROT", 2);
    AddPlan("GAMMA", "TER", "", 1);
    const std::string images[] = {Image(0), Image(1), Image(2)};

    m_page->PlanList()->setCurrentRow(0);
    m_page->findChild<QRadioButton*>("Modifiable")->setChecked(false);
    m_page->findChild<QRadioButton*>("Protected")->setChecked(true);
    Click("SendOnePlan");
    ExpectPageGreyed();
    ASSERT_TRUE(WaitForSendEnd());
    ExpectStored("01", "ALPHA", images[0]);
    EXPECT_EQ(AnnouncedNames(), std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(TextId::PlansSent)});
    EXPECT_NE(Messages().find(Text(TextId::SendingSelectedPlan) + "\n" + Text(TextId::SentColon) +
                              "ALPHA.1.CAN\n" + Text(TextId::PlansSent) + "\n"),
              std::string::npos)
        << Messages();
    EXPECT_EQ(CountInLog("Channel Plan sent successfully"), 1);
    EXPECT_FALSE(fs::exists(PlanStore::SendImagePath()));
    ExpectPageReleased();

    m_sim->ClearRecords();
    Click("SendAllPlans");
    ExpectPageGreyed();
    ASSERT_TRUE(WaitForSendEnd());
    EXPECT_EQ(AnnouncedNames(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
    ExpectStored("02", "ALPHA", images[0]);
    ExpectStored("04", "BETA", images[1]);
    ExpectStored("02", "GAMMA", images[2]);
    EXPECT_EQ(BoxTexts().back(), Text(TextId::PlansSent));
    EXPECT_EQ(CountInLog("<-----------Channel Plan sent successfully---------->"), 1);
    EXPECT_EQ(m_page->PlanList()->currentRow(), 2); // the last plan sent is shown
    EXPECT_EQ(m_page->ChannelList()->count(), 1);
    ExpectPageReleased();
}

// Every refusal that comes before the first byte: its box, and nothing on the wire or greyed.
TEST_F(PlanTransferPage, RefusalsBeforeTheWireLeaveThePageFree) {
    const struct {
        const char* title;
        const char* button;
        bool instrument;
        std::vector<int> channels; // one plan per entry
        int selectedRow;
        std::string box;
        std::string caption;
        std::string logLine;
    } cases[] = {
        {"send one, no instrument",
         "SendOnePlan",
         false,
         {1},
         0,
         Text(TextId::NoResponseFromEquipment),
         Text(TextId::Error),
         "Check the connectivity of the Equipment"},
        {"send all, no instrument",
         "SendAllPlans",
         false,
         {1},
         0,
         Text(TextId::NoResponseFromEquipment),
         Text(TextId::Error),
         "<-----------Check the connectivity of the Equipment---------->"},
        {"send one, no row selected",
         "SendOnePlan",
         true,
         {1},
         -1,
         Text(TextId::SelectPlanToSend),
         Text(TextId::Information),
         "Please select the Channel Plan file"},
        {"send all, empty list",
         "SendAllPlans",
         true,
         {},
         -1,
         Text(TextId::SelectPlanToSend),
         Text(TextId::Information),
         "<-----------Please select a Channel Plan---------->"},
        {"send one, plan without channels",
         "SendOnePlan",
         true,
         {0},
         0,
         Text(TextId::PlanWord) + " P0 " + Text(TextId::HasNoChannelsNothingSent),
         Text(TextId::Error),
         "Plan P0 has no channels! couldn't send anything"},
        {"send all, the last of three without channels",
         "SendAllPlans",
         true,
         {2, 1, 0},
         0,
         Text(TextId::PlanWord) + " P2 " + Text(TextId::HasNoChannelsNothingSent),
         Text(TextId::Information),
         "Plan P2 has no channels! couldn't send anything"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        m_page->ClearPage();
        for (size_t i = 0; i < c.channels.size(); ++i)
            AddPlan("P" + std::to_string(i), "TER", "MOD", c.channels[i]);
        m_page->PlanList()->setCurrentRow(c.selectedRow);
        if (!c.instrument)
            g_pEquipmentInfo->ModifyIdentity(
                [](EquipmentIdentity& identity) { identity.name.clear(); });
        m_page->SetTransferButtonsEnabled(true);
        const size_t boxesBefore = m_prompts->Boxes().size();
        Click(c.button);
        ASSERT_EQ(m_prompts->Boxes().size(), boxesBefore + 1);
        EXPECT_EQ(m_prompts->Boxes().back().text, c.box);
        EXPECT_EQ(m_prompts->Boxes().back().caption, c.caption);
        EXPECT_EQ(CountInLog(c.logLine), 1);
        ExpectPageReleased();
        if (!c.instrument)
            Identify(VardexIIProfile().idWord);
    }
    EXPECT_TRUE(m_sim->ReceivedFiles().empty());
    for (const std::string& line : m_sim->ReceivedLines())
        EXPECT_NE(line.rfind("*FL", 0), 0u) << line;
}

// A block the instrument refuses ends the whole run: the plan stays off the instrument, its
// temporary file stays, and the next plan is never announced.
TEST_F(PlanTransferPage, ANakAtABlockEndsTheRun) {
    AddPlan("FIRST", "TER", "MOD", 8); // five blocks
    AddPlan("SECOND", "TER", "MOD", 1);
    m_sim->SetNakAtBlock(3);
    Click("SendAllPlans");
    ASSERT_TRUE(WaitForSendEnd());
    EXPECT_EQ(AnnouncedNames(), std::vector<std::string>{"FIRST"});
    EXPECT_FALSE(m_sim->FileContent("02", "FIRST").has_value());
    EXPECT_TRUE(fs::exists(PlanStore::SendImagePath()));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(TextId::SendingPlansFailed)});
    EXPECT_EQ(m_prompts->Boxes().back().caption, Text(TextId::Error));
    EXPECT_NE(Messages().find(Text(TextId::SendingPlansFailed) + "\n"), std::string::npos);
    EXPECT_EQ(CountInLog("<-----------Channel Plan sent failed---------->"), 1);
    ExpectPageReleased();
}

// A plan the model cannot take is refused by the writer (482 for that plan, then 300 for the
// run); the plans before it stay sent.
TEST_F(PlanTransferPage, ACompatibilityRefusalReportsThePlanThenTheRun) {
    Identify("20.0FFFC003.1"); // a model without PAL
    AddPlan("GOOD", "TER", "MOD", 2, "NTSC M");
    const std::string good = Image(0);
    AddPlan("BAD", "TER", "MOD", 2, "PAL BG");
    Click("SendAllPlans");
    ASSERT_TRUE(WaitForSendEnd());
    ExpectStored("02", "GOOD", good);
    EXPECT_EQ(AnnouncedNames(), std::vector<std::string>{"GOOD"});
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0], Text(TextId::SendingPlansFailed)); // the writer's own refusal
    EXPECT_EQ(boxes[1], Text(TextId::SendingPlansFailed));
    const std::string messages = Messages();
    const size_t refused = messages.find(Text(TextId::SendingFailedColon) + "BAD.CAN\n");
    const size_t failed = messages.find(Text(TextId::SendingPlansFailed) + "\n");
    ASSERT_NE(refused, std::string::npos) << messages;
    EXPECT_LT(refused, failed);
    EXPECT_EQ(CountInLog("Channel Plan sending failed : BAD.CAN"), 1);
    ExpectPageReleased();
}

// What is sent is the plans as they stood at the click: edits reaching the store meanwhile do
// not mix into a plan on its way.
TEST_F(PlanTransferPage, SendAllSendsThePlansAsTheyStoodAtTheClick) {
    for (int i = 0; i < 4; ++i)
        AddPlan("PLAN" + std::to_string(i), "TER", "PROT", 32);
    const std::string images[] = {Image(0), Image(1), Image(2), Image(3)};
    Click("SendAllPlans");
    for (int i = 0; i < 4; ++i) {
        m_page->Store().Record(i).m_channels.resize(1);
        m_page->Store().Record(i).m_strBand = "SAT";
    }
    ASSERT_TRUE(WaitForSendEnd());
    for (int i = 0; i < 4; ++i)
        ExpectStored("01", "PLAN" + std::to_string(i), images[i]);
}

// Neither window lets the program end quietly while plans go: the utilities window refuses with a
// line in the message window, the main window asks; No goes on sending (the plan arrives whole once
// the instrument answers), Yes stops the send at once.
TEST_F(PlanTransferPage, ClosingDuringASendAsksAndYesStopsIt) {
    // Waits long enough for the questions: the instrument holds its answer to the announcement.
    LinkTiming timing = LinkTiming::Scaled(10);
    timing.shortReadPerByteMs = 100;
    timing.shortReadConstantMs = 50;
    SetLinkTiming(timing);
    AddPlan("SLOW", "TER", "MOD", 2);
    AddPlan("HALT", "TER", "MOD", 1);
    const std::string slow = Image(0);
    const auto sendHeldAtTheAnnouncement = [this](int row) {
        m_page->PlanList()->setCurrentRow(row);
        m_sim->SetStallAtLine("*FL");
        Click("SendOnePlan");
        return m_sim->WaitForStall(kEventBoundMs);
    };
    ASSERT_TRUE(sendHeldAtTheAnnouncement(0));

    m_window->Brantix()->close();
    EXPECT_TRUE(m_window->Brantix()->isVisible());
    EXPECT_NE(Messages().find(Text(TextId::OptionsRefusedWhileRunning) + "\n"), std::string::npos);

    m_prompts->QueueAnswer(BoxAnswer::No);
    m_window->close();
    EXPECT_EQ(BoxTexts().back(), Text(TextId::DownloadRunningExitAnyway));
    EXPECT_TRUE(m_page->IsSending());
    EXPECT_TRUE(g_bPlanTransferBusy);
    m_sim->SetStalled(false);
    ASSERT_TRUE(WaitForSendEnd());
    ExpectStored("02", "SLOW", slow);
    EXPECT_EQ(BoxTexts().back(), Text(TextId::PlansSent));

    ASSERT_TRUE(sendHeldAtTheAnnouncement(1));
    m_prompts->QueueAnswer(BoxAnswer::Yes);
    const auto closedAt = std::chrono::steady_clock::now();
    m_window->close();
    ASSERT_TRUE(WaitUntil([this] { return !m_page->IsSending(); }));
    // Within the exit's bound for stopping jobs; unstopped, the send would wait out the XOFF wait
    // (51 reads of 150 ms).
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, StopWaitBound());
    EXPECT_FALSE(g_bPlanTransferBusy);
    EXPECT_FALSE(m_sim->FileContent("02", "HALT").has_value());
}

// A plan set saved from the page lists each plan's folder; loaded back (after the unsaved-plans
// question) it gives the same plans, each read from the .CAN beside it.
TEST_F(PlanTransferPage, APlanSetSavedFromThePageLoadsBackTheSamePlans) {
    AddPlan("ABC", "TER", "PROT", 2);
    AddPlan("XYZ", "SAT", "MOD", 1);
    AddPlan("NEW", "TER", "", 3);
    const std::string images[] = {Image(0), Image(1), Image(2)};
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(m_page->Store().SavePlanFileTo(
            row, (m_root / (Rows(m_page->PlanList())[row].substr(5) + ".CAN")).string()));
    const std::string setPath = (m_root / "set.PRO").string();
    m_page->MessageWindow()->clear();
    m_prompts->QueueChoice({setPath});
    Click("SavePlanSet");
    // Only the set is written; the message names each plan as listed in it, not as saved.
    for (const char* plan : {"ABC", "XYZ", "NEW"}) {
        const std::string line = Text(TextId::PlanSetPlanListed) + plan + ".CAN\n";
        EXPECT_NE(Messages().find(line), std::string::npos) << Messages();
        EXPECT_NE(line.find("plan set"), std::string::npos) << line;
        EXPECT_EQ(line.find("Saved"), std::string::npos) << line;
    }
    const std::string text = ReadFile(setPath);
    EXPECT_NE(text.find("\n#----------------------------------------------\n"
                        "SENDRESOURCE ABC.CAN  01\n"
                        "SENDRESOURCE XYZ.CAN  05\n"
                        "SENDRESOURCE NEW.CAN  02\n"),
              std::string::npos)
        << text;

    g_bPlanModified = true;
    m_prompts->QueueChoice({setPath});
    m_prompts->QueueAnswer(BoxAnswer::Yes); // keep the unsaved plans
    Click("LoadPlanSet");
    ASSERT_EQ(BoxTexts().size(), 1u);
    ExpectTheQuestionSaysYesKeepsNoDiscards(BoxTexts()[0]);
    EXPECT_EQ(m_page->Store().Record(0).ChannelCount(), 2);
    EXPECT_TRUE(g_bPlanModified);

    m_page->PlanList()->setCurrentRow(-1);
    m_prompts->QueueChoice({setPath});
    m_prompts->QueueAnswer(BoxAnswer::No);
    Click("LoadPlanSet");
    EXPECT_EQ(Rows(m_page->PlanList()),
              (std::vector<std::string>{"(TER)ABC", "(SAT)XYZ", "(TER)NEW"}));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Image(row), images[row]) << row;
    EXPECT_FALSE(g_bPlanModified);
    EXPECT_TRUE(m_page->findChild<QPushButton*>("SavePlanSet")->isEnabled());
    EXPECT_EQ(CountInLog("Loading PRO file Plan :NEW.CAN"), 1);
}

// Plans saved one by one and listed in a set come back from it as they were, names with blanks
// or accents, protected or modifiable, and the set saved again is the same file. A plan whose
// .CAN lies elsewhere is written beside the set when the set is saved, and comes back with it.
TEST_F(PlanTransferPage, APlanSetRoundTripKeepsNamesAndProtections) {
    const struct {
        const char* name;
        const char* band;
        const char* tag;
        const char* folder;
    } plans[] = {{"my plan", "TER", "MOD", "."},
                 {"Caf\xC3\xA9", "SAT", "PROT", "."},
                 {"ABC", "TER", "PROT", "."},
                 {"ELSEWHERE", "TER", "MOD", "other"}};
    std::vector<std::string> images;
    for (const auto& plan : plans) {
        const int row = AddPlan(plan.name, plan.band, plan.tag, 2);
        images.push_back(Image(row));
        fs::create_directories(m_root / plan.folder);
        ASSERT_TRUE(m_page->Store().SavePlanFileTo(
            row, (m_root / plan.folder / (std::string(plan.name) + ".CAN")).string()));
    }
    const auto saveSet = [this](const std::string& name) {
        const std::string path = (m_root / name).string();
        m_prompts->QueueChoice({path});
        Click("SavePlanSet");
        return ReadFile(path);
    };
    const auto loadSet = [this](const std::string& name) {
        m_prompts->QueueChoice({(m_root / name).string()});
        m_prompts->QueueAnswer(BoxAnswer::No); // should the plans have unsaved changes
        Click("LoadPlanSet");
    };
    m_page->MessageWindow()->clear();
    const size_t boxes = m_prompts->Boxes().size();
    const std::string first = saveSet("first.PRO");
    const std::string lines = "SENDRESOURCE my plan.CAN  02\n"
                              "SENDRESOURCE Caf\xE9.CAN  04\n"
                              "SENDRESOURCE ABC.CAN  01\n"
                              "SENDRESOURCE ELSEWHERE.CAN  02\n";
    ASSERT_TRUE(first.ends_with(lines)) << first;
    EXPECT_NE(Messages().find(Text(TextId::PlanSetPlanListed) + "my plan.CAN\n"),
              std::string::npos);
    const std::string written = (m_root / "ELSEWHERE.CAN").string();
    EXPECT_NE(Messages().find(Text(TextId::PlanSaved) + written + "\n"), std::string::npos);
    EXPECT_EQ(ReadFile(written), ReadFile((m_root / "other/ELSEWHERE.CAN").string()));
    EXPECT_EQ(m_prompts->Boxes().size(), boxes);

    loadSet("first.PRO");
    EXPECT_EQ(Rows(m_page->PlanList()),
              (std::vector<std::string>{"(TER)my plan", "(SAT)Caf\xC3\xA9", "(TER)ABC",
                                        "(TER)ELSEWHERE"}));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(m_page->Store().Record(row).m_strProtection, plans[row].tag) << row;
        EXPECT_EQ(Image(row), images[static_cast<size_t>(row)]) << row;
    }
    EXPECT_EQ(Messages().find(Text(TextId::FileNotFound)), std::string::npos);

    const std::string second = saveSet("second.PRO");
    EXPECT_EQ(second, first);
    loadSet("second.PRO");
    EXPECT_EQ(saveSet("third.PRO"), second);
    EXPECT_TRUE(m_page->findChild<QRadioButton*>("Modifiable")->isChecked()); // ELSEWHERE, the last
}

// The four plan-set and send buttons show; sending waits for an identified instrument, saving for
// a listed plan, and loading a set is always possible.
TEST_F(PlanTransferPage, TransferButtonsFollowTheInstrumentAndTheList) {
    const struct {
        bool identified;
        bool plan;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.identified) + std::to_string(c.plan));
        m_page->ClearPage();
        if (c.plan)
            AddPlan("P", "TER", "MOD", 1);
        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.modelId = c.identified ? 1 : -1; });
        m_page->UpdateTransferButtons();
        for (const char* name : {"LoadPlanSet", "SavePlanSet", "SendAllPlans", "SendOnePlan"})
            EXPECT_TRUE(m_page->findChild<QPushButton*>(name)->isVisible()) << name;
        EXPECT_TRUE(m_page->findChild<QPushButton*>("LoadPlanSet")->isEnabled());
        for (const char* name : {"SendAllPlans", "SendOnePlan", "ReceivePlans"})
            EXPECT_EQ(m_page->findChild<QPushButton*>(name)->isEnabled(), c.identified) << name;
        for (const char* name : {"SavePlanSet", "SaveOnePlan"})
            EXPECT_EQ(m_page->findChild<QPushButton*>(name)->isEnabled(), c.plan) << name;
    }
    EXPECT_EQ(m_page->findChild<QPushButton*>("SendAllPlans")->text(),
              QString::fromStdString(Text(TextId::SendAllPlans)));
}
