// The Terminal page of the Advanced-utilities window against the instrument simulator and a plain
// pseudo-terminal peer, the second port of VELMORA3_PORTS.
#include "ui/measure/Terminal.h"
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "measure/TerminalPieces.h"
#include "measure/TerminalSettings.h"
#include "support/PtyPeer.h"
#include "ui/DesktopFixture.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/advanced/Ctab.h"
#include "ui/main/BrantixGui.h"
#include "ui/widgets/PageBackground.h"
#include "ui/widgets/ThemeButton.h"

#include <QAction>
#include <QComboBox>
#include <QGlyphRun>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

std::vector<std::string> Entries(const QComboBox* combo) {
    std::vector<std::string> entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.push_back(combo->itemText(i).toStdString());
    return entries;
}

// A port that records the settings the page configures, and may refuse them.
class RecordingSerial : public CSerial {
public:
    explicit RecordingSerial(bool refuse) : m_refuse(refuse) {}
    int32_t Configure(int baudRate, int byteSize, int parity, int stopBits) override {
        configured = {baudRate, byteSize, parity, stopBits};
        return m_refuse ? SerialResult::InvalidParameter
                        : CSerial::Configure(baudRate, byteSize, parity, stopBits);
    }
    TerminalLineSettings configured;

private:
    bool m_refuse;
};

// A port whose closing takes a while once it is open, as some adapters' do: the listener that
// closes it ends late.
class SlowClosingSerial : public CSerial {
public:
    int32_t Close() override {
        if (IsOpen())
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return CSerial::Close();
    }
};

// A port that takes no byte within the write's time limit.
class StuckWriteSerial : public CSerial {
public:
    int32_t Write(const void*, uint32_t, uint32_t* written, uint32_t) override {
        if (written)
            *written = 0;
        return SerialResult::Timeout;
    }
};

// Every text the output is given, in order, whether or not the output has emptied since.
class InsertedText {
public:
    explicit InsertedText(QPlainTextEdit* output) : m_document(output->document()) {
        QObject::connect(m_document, &QTextDocument::contentsChange, &m_context,
                         [this](int at, int, int added) { Take(at, added); });
    }
    const QString& Text() const { return m_text; }

private:
    void Take(int at, int added) {
        QTextCursor cursor(m_document);
        cursor.setPosition(at);
        cursor.setPosition(std::min(at + added, m_document->characterCount() - 1),
                           QTextCursor::KeepAnchor);
        m_text += cursor.selectedText().replace(QChar::ParagraphSeparator, '\n');
    }

    QTextDocument* m_document;
    const QObject m_context;
    QString m_text;
};

// Numbered lines of seven digits, each ended by CR LF.
std::string NumberedLines(int count) {
    std::string lines;
    char line[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%07d\r\n", i);
        lines += line;
    }
    return lines;
}

} // namespace

class TerminalPage : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        g_bTerminalConnected = false;
        m_sim = &AddInstrument(VardexIIProfile());
        ASSERT_TRUE(m_peer.IsOpen());
        ::setenv("VELMORA3_PORTS", (m_sim->SlavePath() + ":" + m_peer.SlavePath()).c_str(), 1);
        StartWindow();
        m_window->OnAdvancedUtilities();
        DrainEvents();
        Advanced().Tabs()->setCurrentIndex(Ctab::TerminalPage);
        DrainEvents();
        ASSERT_TRUE(Page().isVisible());
        m_peer.ClearReceived();
    }
    void TearDown() override {
        if (m_ownPage && m_ownPage->IsListening())
            StopOwnPage();
        m_ownPage.reset();
        if (Page().IsListening()) {
            Page().OnBnClickedStop();
            WaitUntil([this] { return !Page().IsListening(); });
        }
        g_bTerminalConnected = false;
        DesktopFixture::TearDown();
    }

    BrantixGui& Advanced() const { return *m_window->Brantix(); }
    Terminal& Page() const {
        return *static_cast<Terminal*>(Advanced().Tabs()->PageAt(Ctab::TerminalPage));
    }
    void Choose(QComboBox* combo, const std::string& text) {
        const int index = combo->findText(QString::fromStdString(text));
        ASSERT_GE(index, 0) << text;
        combo->setCurrentIndex(index);
    }
    // Starts the terminal on a port and waits until it listens.
    void StartOn(const std::string& port) {
        Choose(Page().PortCombo(), port);
        Page().OnBnClickedStart();
        ASSERT_TRUE(Page().IsListening());
        ASSERT_TRUE(g_bTerminalConnected);
    }
    void TypeAndPressEnter(const QString& command) {
        QLineEdit* field = Page().CommandCombo()->lineEdit();
        field->setFocus();
        field->setText(command);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QString Output() const { return Page().Output()->toPlainText(); }
    bool MenuEnabled() const {
        for (QAction* entry : Advanced().findChild<QMenuBar*>("AdvMenu")->actions())
            if (!entry->isEnabled())
                return false;
        return true;
    }
    void Stop() {
        Page().OnBnClickedStop();
        ASSERT_TRUE(WaitUntil([this] { return !Page().IsListening(); }));
        DrainEvents();
    }

    // A page of its own on the peer, at the output's real pace (a step every 100 ms), started.
    Terminal& StartRealPacePage(Terminal::PortFactory makePort = {}) {
        LinkTiming timing = CurrentLinkTiming();
        timing.scalePercent = 100;
        SetLinkTiming(timing);
        m_ownPage = std::make_unique<Terminal>(nullptr, std::move(makePort));
        m_ownPage->show();
        DrainEvents();
        Choose(m_ownPage->PortCombo(), m_peer.SlavePath());
        m_ownPage->OnBnClickedStart();
        EXPECT_TRUE(m_ownPage->IsListening());
        return *m_ownPage;
    }
    void StopOwnPage() {
        m_ownPage->OnBnClickedStop();
        ASSERT_TRUE(WaitUntil([this] { return !m_ownPage->IsListening(); }));
    }

    InstrumentSimulator* m_sim = nullptr;
    PtyPeer m_peer;
    std::unique_ptr<Terminal> m_ownPage;
};

// The lists start at their defaults on every show, and only free ports are listed.
TEST_F(TerminalPage, ShowFillsTheListsWithDefaultsAndTheFreePorts) {
    EXPECT_EQ(Entries(Page().PortCombo()),
              (std::vector<std::string>{m_sim->SlavePath(), m_peer.SlavePath()}));
    EXPECT_EQ(Page().PortCombo()->currentIndex(), -1);
    EXPECT_EQ(Entries(Page().BaudCombo()),
              (std::vector<std::string>{"9600", "19200", "115200", "230400"}));
    EXPECT_EQ(Page().BaudCombo()->currentText(), "115200");
    EXPECT_EQ(Page().DataBitsCombo()->currentText(), "8");
    EXPECT_EQ(Page().StopBitsCombo()->currentText(), "1");
    ASSERT_EQ(Page().ParityCombo()->count(), 5);
    EXPECT_EQ(Page().ParityCombo()->itemText(4).toStdString(), LanguageText(TextId::ParitySpace));
    EXPECT_EQ(Page().ParityCombo()->currentIndex(), 0);
    EXPECT_EQ(Page().StartButton()->text().toStdString(), LanguageText(TextId::StartButton));
    EXPECT_EQ(Page().GoButton()->toolTip().toStdString(), LanguageText(TextId::SendCommandTip));
    EXPECT_TRUE(Page().StartButton()->isEnabled());
    EXPECT_FALSE(Page().StopButton()->isEnabled() || Page().GoButton()->isEnabled());

    Choose(Page().BaudCombo(), "9600");
    Choose(Page().StopBitsCombo(), "2");
    CSerial holder;
    ASSERT_EQ(holder.Open(m_peer.SlavePath()), SerialResult::Success);
    Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
    Advanced().Tabs()->setCurrentIndex(Ctab::TerminalPage);
    EXPECT_EQ(Page().BaudCombo()->currentText(), "115200");
    EXPECT_EQ(Page().StopBitsCombo()->currentText(), "1");
    EXPECT_EQ(Entries(Page().PortCombo()), std::vector<std::string>{m_sim->SlavePath()});

    SetClientSetting("0", "ComPort");
    Page().FillSettingCombos();
    EXPECT_EQ(Page().PortCombo()->count(), 0);
    Page().OnBnClickedStart();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{LanguageText(TextId::PleaseSelectSerialPort)});
    EXPECT_EQ(m_prompts->Boxes().back().caption, LanguageText(TextId::Error));
    EXPECT_EQ(CountInLog("Serial port not selected"), 1);
    EXPECT_FALSE(g_bTerminalConnected);
    EXPECT_FALSE(Page().IsListening());
}

// The instrument's answer shows with its control bytes as signs; the window holds while
// connected, and Stop lets it go once the listener has ended.
TEST_F(TerminalPage, ACommandIsSentTrimmedAndItsAnswerShows) {
    StartOn(m_sim->SlavePath());
    EXPECT_FALSE(MenuEnabled());
    EXPECT_FALSE(Page().StartButton()->isEnabled());
    EXPECT_TRUE(Page().StopButton()->isEnabled() && Page().GoButton()->isEnabled());

    TypeAndPressEnter("  *?VR  ");
    EXPECT_FALSE(Page().GoButton()->isEnabled());
    ASSERT_TRUE(m_sim->WaitForLine("*?VR", 1, kEventBoundMs));
    const QString answer =
        QString("*?VR%1\n").arg(QString::fromStdString(VardexIIProfile().version));
    ASSERT_TRUE(WaitUntil([&] { return Output().contains(answer); })) << Output().toStdString();
    for (const char16_t sign : {u'\u203C', u'\u2660', u'\u25C0'})
        EXPECT_TRUE(Output().contains(QChar(sign))) << Output().toStdString();
    EXPECT_EQ(CountInLog("Command executed in the Terminal : *?VR"), 1);
    EXPECT_EQ(CountInLog("Worker thread created to listen the Serial port"), 1);
    ASSERT_TRUE(WaitUntil([this] { return Page().GoButton()->isEnabled(); }));
    EXPECT_FALSE(Page().PortCombo()->isEnabled()); // a piece has come

    TypeAndPressEnter("  *?VR  ");
    ASSERT_TRUE(m_sim->WaitForLine("*?VR", 2, kEventBoundMs));
    EXPECT_EQ(Entries(Page().CommandCombo()), (std::vector<std::string>{"  *?VR  ", "  *?VR  "}));

    Advanced().Tabs()->setCurrentIndex(Ctab::MonitorPage);
    EXPECT_EQ(Advanced().Tabs()->currentIndex(), Ctab::TerminalPage);
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::TerminalConnectedStopFirst));

    // No late pass of the listener sets the flag again: its report, which Stop waits for, comes
    // after every call it made to the page.
    Stop();
    EXPECT_FALSE(g_bTerminalConnected);
    EXPECT_TRUE(MenuEnabled());
    EXPECT_TRUE(Page().StartButton()->isEnabled() && Page().PortCombo()->isEnabled());
    EXPECT_FALSE(Page().StopButton()->isEnabled() || Page().GoButton()->isEnabled());
    EXPECT_EQ(CountInLog("Stopped listening the serial port "), 1);
    EXPECT_EQ(CSerial::ProbePort(m_sim->SlavePath()), PortProbe::Available);
}

// The instrument's port vanishes while the terminal is connected: the connection ends with one
// box that names the port, Start is enabled again and the window lets go; the command typed just
// then is not logged as executed.
TEST_F(TerminalPage, AVanishedPortEndsTheConnectionVisibly) {
    const std::string port = m_sim->SlavePath();
    StartOn(port);
    m_sim->PullCable();
    TypeAndPressEnter("*?MN");
    ASSERT_TRUE(WaitUntil([this] { return !Page().IsListening(); }));
    DrainEvents();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts().front().find(port), std::string::npos) << BoxTexts().front();
    EXPECT_EQ(m_prompts->Boxes().front().kind, BoxKind::Error);
    EXPECT_EQ(CountInLog("Command executed in the Terminal"), 0);
    EXPECT_TRUE(Page().StartButton()->isEnabled() && Page().PortCombo()->isEnabled());
    EXPECT_FALSE(Page().StopButton()->isEnabled() || Page().GoButton()->isEnabled());
    EXPECT_FALSE(g_bTerminalConnected);
    EXPECT_TRUE(MenuEnabled());
}

// A command the port does not take in time is not logged as executed; the page stays connected.
TEST_F(TerminalPage, ACommandNotWrittenIsNotLoggedAsExecuted) {
    Terminal& page = StartRealPacePage([] { return std::make_shared<StuckWriteSerial>(); });
    page.CommandCombo()->setEditText("*?MN");
    page.OnBnClickedGo();
    ASSERT_TRUE(WaitUntil([&] { return page.GoButton()->isEnabled(); }));
    EXPECT_EQ(CountInLog("Command not written in the Terminal : *?MN"), 1);
    EXPECT_EQ(CountInLog("Command executed in the Terminal"), 0);
    EXPECT_TRUE(page.IsListening());
    EXPECT_TRUE(BoxTexts().empty());
}

// Whatever the page wrote would reach the peer before the byte written after the Enter.
TEST_F(TerminalPage, EnterBeforeStartSendsNothing) {
    Choose(Page().PortCombo(), m_peer.SlavePath());
    TypeAndPressEnter("*?VR");
    DrainEvents();
    ASSERT_TRUE(m_peer.WriteAsHost("!"));
    ASSERT_TRUE(m_peer.WaitForReceived(1, kEventBoundMs));
    EXPECT_EQ(m_peer.Received(), "!");
    EXPECT_EQ(CountInLog("Command executed in the Terminal"), 0);
    EXPECT_EQ(Page().CommandCombo()->count(), 0);
    EXPECT_FALSE(g_bTerminalConnected);
}

// 7 data bits, even parity and 2 stop bits reach Configure as such, and the line runs at the
// chosen baud with two stop bits (a pseudo-terminal keeps no framing beyond those).
TEST_F(TerminalPage, LineSettingsReachThePort) {
    auto port = std::make_shared<RecordingSerial>(false);
    Terminal page(nullptr, [port] { return port; });
    page.show();
    DrainEvents();
    Choose(page.PortCombo(), m_peer.SlavePath());
    Choose(page.BaudCombo(), "9600");
    Choose(page.DataBitsCombo(), "7");
    Choose(page.StopBitsCombo(), "2");
    page.ParityCombo()->setCurrentIndex(2);
    page.OnBnClickedStart();
    ASSERT_TRUE(page.IsListening());
    EXPECT_EQ(port->configured, (TerminalLineSettings{9600, 7, 2, 2}));
    const termios line = m_peer.HostSettings();
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B9600));
    EXPECT_TRUE(line.c_cflag & CSTOPB);
    termios wanted{};
    ASSERT_TRUE(ApplyLineSettings(wanted, 9600, 7, 2, 2));
    EXPECT_EQ(wanted.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), tcflag_t(CS7 | PARENB | CSTOPB));

    m_peer.Send("7E2 ok\r");
    ASSERT_TRUE(WaitUntil([&] { return page.Output()->toPlainText().contains("7E2 ok"); }));
    page.OnBnClickedStop();
    ASSERT_TRUE(WaitUntil([&] { return !page.IsListening(); }));
    EXPECT_FALSE(port->IsOpen());
}

// Refusals before and after the open leave the page disconnected, the flag clear and the port
// closed, each with its box and log line.
TEST_F(TerminalPage, RefusedSettingsLeaveThePageDisconnected) {
    Choose(Page().PortCombo(), m_peer.SlavePath());
    Choose(Page().StopBitsCombo(), "1.5");
    Page().OnBnClickedStart();
    ASSERT_EQ(BoxTexts(),
              std::vector<std::string>{LanguageText(TextId::StopBitsOneAndAHalfUnsupported)});
    EXPECT_EQ(m_prompts->Boxes().back().caption, LanguageText(TextId::Error));
    EXPECT_EQ(CountInLog("Stop bits 1.5 are not supported on this system"), 1);
    EXPECT_EQ(CSerial::ProbePort(m_peer.SlavePath()), PortProbe::Available);

    auto port = std::make_shared<RecordingSerial>(true);
    Terminal page(nullptr, [port] { return port; });
    page.show();
    DrainEvents();
    Choose(page.PortCombo(), m_peer.SlavePath());
    page.OnBnClickedStart();
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::SerialPortCannotBeOpened));
    EXPECT_EQ(CountInLog("The specified port does not take the chosen line settings"), 1);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(page.IsListening());
    EXPECT_TRUE(page.StartButton()->isEnabled());

    CSerial holder;
    ASSERT_EQ(holder.Open(m_peer.SlavePath()), SerialResult::Success);
    Page().StopBitsCombo()->setCurrentIndex(0);
    Page().OnBnClickedStart();
    EXPECT_EQ(BoxTexts().back(), LanguageText(TextId::SerialPortCannotBeOpened));
    EXPECT_EQ(CountInLog("Cannot open the specified port"), 1);
    EXPECT_FALSE(g_bTerminalConnected);
    EXPECT_TRUE(MenuEnabled());
}

TEST_F(TerminalPage, TwoHundredLinesAtOnceAllShowInOrder) {
    StartOn(m_peer.SlavePath());
    std::string lines;
    QString expected;
    char line[32];
    for (int i = 1; i <= 200; ++i) {
        std::snprintf(line, sizeof line, "line %03d", i);
        lines += std::string(line) + "\r\n";
        expected += QString(line) + "\n\n";
    }
    m_peer.Send(lines);
    ASSERT_TRUE(WaitUntil([&] { return Output().size() >= expected.size(); })) << Output().size();
    EXPECT_EQ(Output(), expected);
}

// Each line here is two pieces, 1002 and 2 characters: the 33rd line would pass the limit. The
// lines come faster than the page's batches, and still every one reaches the output before it
// empties.
TEST_F(TerminalPage, OutputIsEmptiedBeforeThePieceThatWouldPassItsLimit) {
    StartOn(m_peer.SlavePath());
    QString inserted;
    QTextDocument* document = Page().Output()->document();
    const QObject recording;
    QObject::connect(document, &QTextDocument::contentsChange, &recording,
                     [&](int at, int, int added) {
                         QTextCursor cursor(document);
                         cursor.setPosition(at);
                         cursor.setPosition(std::min(at + added, document->characterCount() - 1),
                                            QTextCursor::KeepAnchor);
                         inserted += cursor.selectedText();
                     });
    std::string lines;
    char number[8];
    for (int i = 1; i <= 40; ++i) {
        std::snprintf(number, sizeof number, "%03d", i);
        lines += number + std::string(997, 'a') + "\r\n";
    }
    m_peer.Send(lines);
    ASSERT_TRUE(WaitUntil([&] { return Output().contains("040"); }));
    ASSERT_TRUE(WaitUntil([&] { return Output().endsWith("\n\n"); }));
    EXPECT_TRUE(Output().startsWith("033aaa")) << Output().left(10).toStdString();
    EXPECT_EQ(Output().count('\n'), 8 * 2);
    QStringList numbers;
    for (int i = 1; i <= 40; ++i)
        numbers << QString("%1").arg(i, 3, 10, QChar('0'));
    static const QRegularExpression notNumber("[^0-9]+");
    EXPECT_EQ(inserted.split(notNumber, Qt::SkipEmptyParts).join(' ').toStdString(),
              numbers.join(' ').toStdString());
}

// Every sign the output shows for a control byte is drawn from a font that has it, fallbacks
// included, with the fonts this machine has: no empty box.
TEST_F(TerminalPage, EverySignOfAControlByteHasAGlyph) {
    const QString signs =
        QString::fromStdString(TerminalDisplayText(std::string("\x06\x11\x13\x15\0", 5)));
    ASSERT_EQ(signs.size(), 5);
    for (const QChar sign : signs) {
        SCOPED_TRACE(QString::number(sign.unicode(), 16).toStdString());
        QTextLayout layout(sign, Page().Output()->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_TRUE(runs.front().rawFont().supportsCharacter(sign))
            << runs.front().rawFont().familyName().toStdString();
        EXPECT_NE(runs.front().glyphIndexes().value(0), 0u);
    }
}

// Both measurement pages draw the pages' picture from their top-left corner, under their controls.
TEST_F(TerminalPage, TheMeasurementPagesPaintThePagePicture) {
    const QImage picture = PageBackground().toImage();
    ASSERT_FALSE(picture.isNull());
    for (const int index : {Ctab::MonitorPage, Ctab::TerminalPage}) {
        QWidget* page = Advanced().Tabs()->PageAt(index);
        SCOPED_TRACE(page->objectName().toStdString());
        QImage drawn(page->size(), QImage::Format_RGB32);
        drawn.fill(Qt::black);
        page->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const int right = std::min(page->width(), picture.width()) - 1;
        const int bottom = std::min(page->height(), picture.height()) - 1;
        for (const QPoint at : {QPoint(0, 0), QPoint(right, bottom), QPoint(right / 2, bottom)})
            EXPECT_EQ(drawn.pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
    }
}

// A flood faster than the output can show it: what waits is bounded, so the oldest bytes go and a
// line says how many. Once the flood has settled, the lines the output still shows count every
// byte that was not shown, and the newest bytes come last.
TEST_F(TerminalPage, AFloodShowsTheNewestBytesAndCountsTheOnesLeftOut) {
    Terminal& page = StartRealPacePage();
    InsertedText inserted(page.Output());
    constexpr int kLines = 250000;
    const std::string flood = NumberedLines(kLines);
    m_peer.Send(flood);
    ASSERT_TRUE(WaitUntil([&] { return inserted.Text().endsWith("0249999\n\n"); }, 60000))
        << inserted.Text().right(40).toStdString();

    const QRegularExpression leftOut(
        "\n\\[(\\d+) " +
        QRegularExpression::escape(QString::fromStdString(LanguageText(TextId::BytesLeftOut))) +
        "\\]\n");
    long long counted = 0;
    int lines = 0;
    for (const QRegularExpressionMatch& match : leftOut.globalMatch(page.Output()->toPlainText())) {
        counted += match.captured(1).toLongLong();
        ++lines;
    }
    EXPECT_GE(lines, 1);
    // A line end shown stands for the one CR or LF received; every other character for its byte.
    const QString shown = QString(inserted.Text()).remove(leftOut);
    EXPECT_EQ(shown.size() + counted, static_cast<long long>(flood.size()));
    int previous = -1;
    for (const QString& number : shown.split('\n', Qt::SkipEmptyParts)) {
        ASSERT_GT(number.toInt(), previous) << number.toStdString();
        previous = number.toInt();
    }
}

// Stop ends the output at once, whatever still waits to be shown, even while the listener takes its
// time to end; Start then shows only what the new connection receives: its last line comes after
// anything that would still be shown from before, and nothing came between.
TEST_F(TerminalPage, StopEndsTheOutputAndStartShowsOnlyTheNewSession) {
    Terminal& page = StartRealPacePage([] { return std::make_shared<SlowClosingSerial>(); });
    InsertedText inserted(page.Output());
    m_peer.Send(NumberedLines(250000));
    ASSERT_TRUE(m_peer.WaitUntilSent(kEventBoundMs));
    ASSERT_TRUE(WaitUntil([&] { return !inserted.Text().isEmpty(); }));
    page.OnBnClickedStop();
    const QString atStop = inserted.Text();
    EXPECT_FALSE(atStop.contains("0249999"));
    ASSERT_TRUE(WaitUntil([&] { return !page.IsListening(); }));
    EXPECT_EQ(inserted.Text().size(), atStop.size());

    page.OnBnClickedStart();
    ASSERT_TRUE(page.IsListening());
    m_peer.Send("NEWSESSION\r\nEND\r\n");
    ASSERT_TRUE(WaitUntil([&] { return inserted.Text().endsWith("END\n\n"); }));
    EXPECT_EQ(inserted.Text().mid(atStop.size()).toStdString(), "NEWSESSION\n\nEND\n\n");
    EXPECT_TRUE(inserted.Text().startsWith(atStop));
}
