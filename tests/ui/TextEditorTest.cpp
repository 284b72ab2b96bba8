// The text editor: whole files in and out byte for byte, read on a job's thread, the question
// before changes are dropped or a changed file is overwritten, refusals and failures that keep
// the text or the file, long lines that leave the window idle, and printing cut to whole inches.
#include "ui/editors/TextEditor.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "link/JobExecution.h"
#include "support/CpuTime.h"
#include "support/EventBound.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "support/WatchedFifo.h"
#include "ui/UiWait.h"
#include "ui/editors/EditorText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

int PdfPages(const std::string& path) {
    const std::string info = CommandOutput("pdfinfo '" + path + "'");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string PdfPageText(const std::string& path, int page) {
    const std::string number = std::to_string(page);
    return CommandOutput("pdftotext -f " + number + " -l " + number + " '" + path + "' -");
}

// Day-log lines up to at least `bytes` bytes.
std::string DayLogOf(size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += "Command writing in serial port : *?VR line<-->Thu Dec 17 07:55:00 2026\r\n";
    return text;
}

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "Line " + std::to_string(i) + " of the text\r\n";
    return text;
}

// Long texts compared: on a difference, where it starts rather than both texts whole.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto differ =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const size_t at = static_cast<size_t>(differ.first - actual.begin());
    return ::testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size() << " were expected; from byte "
           << at << ": " << ::testing::PrintToString(actual.substr(at, 16)) << " instead of "
           << ::testing::PrintToString(expected.substr(at, 16));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

} // namespace

class TextEditor : public ::testing::Test {
protected:
    void SetUp() override { g_pEquipmentInfo->SetTexts(NumberedTexts(700)); }

    std::string PathOf(const std::string& name) const { return (m_folders.Root() / name).string(); }
    // The file is read on a job's thread: the text is there once the job has reported.
    static void WaitForText(const CTextEditor& editor) {
        ASSERT_TRUE(WaitUntil([&] { return !editor.IsLoading(); }, 60000));
    }
    // Typed at the end of the text, key by key, as a keyboard gives the characters; a line feed
    // is the Return key.
    static void Type(CTextEditor& editor, const QString& text) {
        editor.Editor()->moveCursor(QTextCursor::End);
        for (const char32_t c : text.toUcs4()) {
            if (c == '\n') {
                QTest::keyClick(editor.Editor(), Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
            QApplication::sendEvent(editor.Editor(), &press);
        }
    }
    // A file is written by a job: it is there once the job has reported.
    static void WaitForSave(const CTextEditor& editor) {
        ASSERT_TRUE(WaitUntil([&] { return !editor.IsSaving(); }, 60000));
    }
    static void Save(CTextEditor& editor) {
        editor.OnSave();
        WaitForSave(editor);
    }
    static void PlaceCursor(CTextEditor& editor, int block, int offset) {
        QTextCursor cursor(editor.Editor()->document()->findBlockByNumber(block));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, offset);
        editor.Editor()->setTextCursor(cursor);
    }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"text-editor"};
    ScriptedPrompts m_prompts;
};

TEST_F(TextEditor, ALongFileLoadsWholeAndSavesByteForByte) {
    // Windows-1252 letters, a lone LF inside a line, a blank at a line end, no final line end.
    std::string bytes;
    while (bytes.size() < 100000)
        bytes += "Caf\xE9 \x80 line\r\nsecond\npart \r\n\xA0\tend";
    const std::string path = PathOf("long.log");
    WriteText(path, bytes);

    CTextEditor editor(nullptr, path);
    WaitForText(editor);
    EXPECT_EQ(editor.windowTitle().toStdString(), path);
    EXPECT_EQ(editor.Editor()->toPlainText().size(),
              static_cast<qsizetype>(bytes.size() - std::count(bytes.begin(), bytes.end(), '\r')));
    EXPECT_TRUE(
        editor.Editor()->toPlainText().contains(QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC")));
    EXPECT_FALSE(editor.IsModified());
    Save(editor);
    EXPECT_EQ(ReadText(path), bytes);

    Type(editor, QString::fromUtf8("\nAdded \xC3\xBC"));
    EXPECT_TRUE(editor.IsModified());
    Save(editor);
    EXPECT_FALSE(editor.IsModified());
    EXPECT_EQ(ReadText(path), bytes + "\r\nAdded \xFC");
    EXPECT_TRUE(m_prompts.Boxes().empty());
    EXPECT_TRUE(Logged("Text Editor started"));
}

TEST_F(TextEditor, TheQuestionBeforeChangesAreDropped) {
    const struct {
        BoxAnswer answer;
        bool saved;
        bool emptied;
    } cases[] = {
        {BoxAnswer::Yes, true, true},
        {BoxAnswer::No, false, true},
        {BoxAnswer::Cancel, false, false},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf("question.txt");
        WriteText(path, "first\r\n");
        CTextEditor editor(nullptr, path);
        WaitForText(editor);
        Type(editor, "typed");
        m_prompts.QueueAnswer(c.answer);
        editor.OnNew();
        WaitForSave(editor);
        EXPECT_EQ(ReadText(path), c.saved ? "first\r\ntyped" : "first\r\n");
        EXPECT_EQ(editor.Editor()->toPlainText().isEmpty(), c.emptied);
        EXPECT_EQ(editor.IsModified(), !c.emptied);
        EXPECT_EQ(editor.FilePath() == path, !c.emptied);
        const ShownBox box = m_prompts.Boxes().back();
        EXPECT_EQ(box.text, "T582");
        EXPECT_EQ(box.caption, "T239");
        EXPECT_EQ(box.buttons, BoxButtons::YesNoCancel);
    }
}

TEST_F(TextEditor, ClosingWithChangesAndCancelKeepsTheEditorOpen) {
    CTextEditor editor(nullptr);
    editor.show();
    Type(editor, "unsaved");
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_TRUE(editor.isVisible());
    m_prompts.QueueAnswer(BoxAnswer::Cancel);
    editor.OnExit();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.Editor()->toPlainText(), "unsaved");
    m_prompts.QueueAnswer(BoxAnswer::No);
    editor.close();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(Logged("Text Editor closed"));
}

TEST_F(TextEditor, AnUntitledTextIsSavedAsAndTheNameBecomesTheTitle) {
    CTextEditor editor(nullptr);
    EXPECT_EQ(editor.windowTitle(), "Zorvik - T239");
    Type(editor, "new text");
    const std::string path = PathOf("saved.txt");
    m_prompts.QueueChoice({path});
    Save(editor);
    ASSERT_EQ(m_prompts.Choices().size(), 1u);
    EXPECT_EQ(m_prompts.Choices()[0].kind, ChoiceKind::SaveFile);
    EXPECT_EQ(m_prompts.Choices()[0].choice.defaultSuffix, "txt");
    EXPECT_EQ(ReadText(path), "new text");
    EXPECT_EQ(editor.windowTitle(), "saved.txt");
    EXPECT_TRUE(Logged("File opened : " + path));
}

TEST_F(TextEditor, RefusalsAndFailuresKeepTheTextAndTheFlag) {
    const std::string path = PathOf("kept.txt");
    WriteText(path, "kept\r\n");
    CTextEditor editor(nullptr, path);
    WaitForText(editor);

    // Above 64 MiB: refused, the text, path and title stay.
    const std::string big = PathOf("big.log");
    { std::ofstream(big, std::ios::binary); }
    fs::resize_file(big, CTextEditor::kMaxFileBytes + 1);
    m_prompts.QueueChoice({big});
    editor.OnOpen();
    EXPECT_EQ(editor.Editor()->toPlainText(), "kept\n");
    EXPECT_EQ(editor.FilePath(), path);
    EXPECT_EQ(editor.windowTitle().toStdString(), path);
    EXPECT_TRUE(Logged("Unable to load the file. File too big."));
    EXPECT_EQ(m_prompts.Boxes().back().text, "T583");
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");

    // A save that cannot replace its target keeps the modified flag.
    Type(editor, "more");
    m_prompts.QueueChoice({m_folders.Root().string()});
    editor.OnSaveAs();
    WaitForSave(editor);
    EXPECT_TRUE(editor.IsModified());
    EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
    EXPECT_NE(m_prompts.Boxes().back().text.find(m_folders.Root().string()), std::string::npos);

    // A file that cannot be read: a box with the path and the reason.
    m_prompts.QueueAnswer(BoxAnswer::No);
    m_prompts.QueueChoice({PathOf("missing.txt")});
    editor.OnOpen();
    EXPECT_EQ(m_prompts.Boxes().back().text, PathOf("missing.txt") + ": No such file or directory");
    EXPECT_EQ(editor.Editor()->toPlainText(), "kept\nmore");
    // Open clears the flag even when no file was loaded.
    EXPECT_FALSE(editor.IsModified());
}

// Whatever a file's line ends (CR LF, LF, lone CRs, mixed), an unchanged file saves byte for
// byte, and a line typed at its end ends as the file's first line does.
TEST_F(TextEditor, EveryFileSavesByteForByteAndTypedLinesEndAsItsOwnDo) {
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    const struct {
        const char* what;
        std::string bytes;
        const char* lineEnd;
    } cases[] = {
        {"lone CRs", "a\rb\r\nc\nd\r", "\r\n"},
        {"LF lines", "unix\nlines\r\nwith a CR\rinside\n", "\n"},
        {"only a CR", "\r", "\r\n"},
        {"empty", "", "\r\n"},
        {"every byte", allBytes + "\r\n" + allBytes, "\n"}, // its first LF has no CR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("ends.txt");
        WriteText(path, c.bytes);
        CTextEditor editor(nullptr, path);
        WaitForText(editor);
        Save(editor);
        EXPECT_EQ(ReadText(path), c.bytes);
        Type(editor, "\nadded");
        Save(editor);
        EXPECT_EQ(ReadText(path), c.bytes + c.lineEnd + "added");
    }
    EXPECT_TRUE(m_prompts.Boxes().empty());
}

// A file refused when the editor opens leaves no path behind: Save asks for a name instead of
// writing the empty editor over the file.
TEST_F(TextEditor, AFileRefusedAtTheStartIsNeverOverwrittenByASave) {
    const std::string big = PathOf("Day.log");
    WriteText(big, "the first line\r\n");
    fs::resize_file(big, CTextEditor::kMaxFileBytes + 5 * 1024 * 1024);
    CTextEditor editor(nullptr, big);
    WaitForText(editor);
    EXPECT_EQ(m_prompts.Boxes().back().text, "T583");
    EXPECT_EQ(editor.windowTitle(), "Zorvik - T239");
    Type(editor, "x");
    m_prompts.QueueChoice({});
    Save(editor);
    ASSERT_EQ(m_prompts.Choices().size(), 1u);
    EXPECT_EQ(m_prompts.Choices()[0].kind, ChoiceKind::SaveFile);
    EXPECT_EQ(fs::file_size(big),
              static_cast<uintmax_t>(CTextEditor::kMaxFileBytes) + 5 * 1024 * 1024);
}

// Lines the program wrote to the day log after the editor read it are not dropped by a save
// without the user's word; a file nobody touched saves without a question.
TEST_F(TextEditor, SavingOverAFileChangedSinceItWasReadAsksFirst) {
    const std::string dayLog = LogFolder() + "/Day.log";
    fs::create_directories(LogFolder());
    WriteText(dayLog, "an earlier line\r\n");
    CTextEditor editor(nullptr, dayLog);
    WaitForText(editor);
    WriteLog("a line the program wrote meanwhile");
    const std::string written = ReadText(dayLog);
    Type(editor, "\nmy note");

    m_prompts.QueueAnswer(BoxAnswer::No);
    Save(editor);
    ASSERT_EQ(m_prompts.Boxes().size(), 1u);
    EXPECT_EQ(m_prompts.Boxes()[0].text, "T666\n" + dayLog);
    EXPECT_EQ(m_prompts.Boxes()[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(ReadText(dayLog), written);
    EXPECT_TRUE(editor.IsModified());

    m_prompts.QueueAnswer(BoxAnswer::Yes);
    Save(editor);
    EXPECT_EQ(m_prompts.Boxes().size(), 2u);
    EXPECT_FALSE(editor.IsModified());
    const std::string saved = ReadText(dayLog);
    EXPECT_NE(saved.find("my note"), std::string::npos);
    // Saved by the editor itself: the next save asks nothing.
    Type(editor, " again");
    Save(editor);
    EXPECT_EQ(m_prompts.Boxes().size(), 2u);
    EXPECT_EQ(ReadText(dayLog), saved + " again");
}

// The file keeps one byte per character: a text it cannot hold is not saved, and the box names
// what it cannot hold. Text, mark and file stay as they were.
TEST_F(TextEditor, TextTheFileCannotHoldIsNotSaved) {
    const std::string path = PathOf("notes.txt");
    WriteText(path, "start\r\n");
    CTextEditor editor(nullptr, path);
    WaitForText(editor);
    const QString typed = QString::fromUtf8("5\u20AC \u2192 \u4E2D\u6587 \u2713 na\u00EFve");
    Type(editor, typed);
    Save(editor);
    ASSERT_EQ(m_prompts.Boxes().size(), 1u);
    EXPECT_EQ(m_prompts.Boxes()[0].text, "T665\u2192 \u4E2D \u6587 \u2713");
    EXPECT_EQ(m_prompts.Boxes()[0].caption, "T99");
    EXPECT_EQ(ReadText(path), "start\r\n");
    EXPECT_TRUE(editor.IsModified());
    EXPECT_TRUE(editor.Editor()->toPlainText().endsWith(typed));
}

// A large file is read on a job's thread: meanwhile the window shows the progress and takes no
// edits or saves, then the whole text is there. A FIFO is refused at once.
TEST_F(TextEditor, AFileIsReadWhileTheWindowShowsTheProgress) {
    const std::string bytes = DayLogOf(24u << 20);
    const std::string path = PathOf("large.log");
    WriteText(path, bytes);
    CTextEditor editor(nullptr, path);
    EXPECT_TRUE(editor.IsLoading());
    EXPECT_TRUE(editor.Editor()->isReadOnly());
    EXPECT_FALSE(editor.LoadProgress()->isHidden());
    EXPECT_FALSE(editor.Command("Save")->isEnabled());
    std::set<int> shown;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shown.insert(editor.LoadProgress()->value());
            return !editor.IsLoading();
        },
        60000));
    EXPECT_GT(shown.size(), 2u); // the bar moved on while the text came
    EXPECT_FALSE(editor.Editor()->isReadOnly());
    EXPECT_TRUE(editor.LoadProgress()->isHidden());
    EXPECT_TRUE(editor.Command("Save")->isEnabled());
    EXPECT_EQ(editor.Editor()->blockCount(),
              static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    EXPECT_FALSE(editor.IsModified());

    const WatchedFifo fifo((m_folders.Root() / "fifo.txt").string());
    ASSERT_TRUE(fifo.Made());
    m_prompts.QueueChoice({fifo.Path()});
    editor.OnOpen();
    WaitForText(editor);
    EXPECT_EQ(m_prompts.Boxes().back().text, fifo.Path() + ": Not a regular file");
    EXPECT_EQ(editor.FilePath(), path);
    EXPECT_FALSE(fifo.WasOpened());
}

// A long line laid out anew for every blink of the cursor kept a core busy while it was shown,
// and laid out whole it held the window for seconds; once shown, the window is idle.
TEST_F(TextEditor, ALongLineLeavesTheWindowIdle) {
    std::string line(2u << 20, 'x');
    for (size_t i = 0; i < line.size(); i += 7)
        line[i] = ' ';
    const std::string path = PathOf("line.txt");
    WriteText(path, line);
    CTextEditor editor(nullptr, path);
    PaintCounter painted(editor.Editor()->viewport());
    editor.show();
    editor.activateWindow();
    WaitForText(editor);
    editor.Editor()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return painted.Count() > 0; }, 60000));
    const double cpuStart = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    WaitUntil([] { return false; }, 2500);
    const double share = (CpuSeconds() - cpuStart) / (clock.elapsed() / 1000.0);
    EXPECT_LT(share, 0.1);
    Save(editor);
    EXPECT_EQ(ReadText(path), line);
}

// A line is shown in paragraphs of at most kDisplayLineCharacters characters; what cuts it holds
// no character, and the file's bytes come back as they were. A lone CR starts a paragraph of its
// own. Edits land where they are made, and joining two pieces of a line changes no byte.
TEST_F(TextEditor, ALongLineIsShownInBoundedParagraphsAndSavedAsOneLine) {
    const size_t display = static_cast<size_t>(kDisplayLineCharacters);
    std::string line;
    for (size_t i = 0; i < 2 * display + display / 2; ++i)
        line += static_cast<char>('a' + i % 26);
    line[display - 1] = '\r'; // a lone CR
    line[display] = '\xE9';   // and an e acute after it
    const std::string head = "first\r\n";
    const std::string bytes = head + line + "\r\nlast";
    const std::string path = PathOf("wide.txt");
    WriteText(path, bytes);
    CTextEditor editor(nullptr, path);
    WaitForText(editor);

    const auto piece = [&](size_t from, size_t count) {
        return QString::fromLatin1(line.substr(from, count));
    };
    QTextDocument* document = editor.Editor()->document();
    ASSERT_EQ(document->blockCount(), 5);
    EXPECT_EQ(document->findBlockByNumber(1).text(), piece(0, display - 1));
    EXPECT_EQ(document->findBlockByNumber(2).text(), piece(display, display));
    EXPECT_EQ(document->findBlockByNumber(3).text(), piece(2 * display, display / 2));
    const LineBreak breaks[] = {LineBreak::FileLineEnd, LineBreak::Cr, LineBreak::Display,
                                LineBreak::FileLineEnd};
    for (int block = 1; block < 5; ++block)
        EXPECT_EQ(LineBreakBefore(document->findBlockByNumber(block)), breaks[block - 1]) << block;
    Save(editor);
    EXPECT_TRUE(SameBytes(ReadText(path), bytes));

    // A letter where the display cuts the line, another inside it, a line end after a third.
    PlaceCursor(editor, 2, static_cast<int>(display));
    QTest::keyClicks(editor.Editor(), "Y");
    PlaceCursor(editor, 2, 10);
    QTest::keyClicks(editor.Editor(), "X");
    PlaceCursor(editor, 3, 5);
    QTest::keyClick(editor.Editor(), Qt::Key_Return);
    std::string expected = bytes;
    expected.insert(head.size() + 2 * display + 5, "\r\n");
    expected.insert(head.size() + 2 * display, "Y");
    expected.insert(head.size() + display + 10, "X");
    Save(editor);
    EXPECT_TRUE(m_prompts.Boxes().empty());
    EXPECT_TRUE(SameBytes(ReadText(path), expected));

    // The two pieces of the line joined: the same bytes.
    PlaceCursor(editor, 2, static_cast<int>(display) + 2);
    QTest::keyClick(editor.Editor(), Qt::Key_Delete);
    EXPECT_EQ(document->blockCount(), 5);
    Save(editor);
    EXPECT_TRUE(m_prompts.Boxes().empty());
    EXPECT_TRUE(SameBytes(ReadText(path), expected));
}

// What the user pastes is stored as itself or refused as itself, whatever paragraph it lands
// in; the signs that show how a line goes on are no part of it. Copying a long line gives its
// characters and nothing else.
TEST_F(TextEditor, PastedTextIsSavedOrRefusedAsItselfAndCopiedTextIsTheFilesOwn) {
    const size_t display = static_cast<size_t>(kDisplayLineCharacters);
    const std::string line(display + 100, 'q');
    const std::string bytes = "top\r\n" + line + "\r\nend";
    const struct {
        const char* what;
        QString pasted;
        int block;          // where it is pasted: the end of this paragraph
        std::string stored; // the bytes the paste adds at that place; empty: refused
        std::string refused;
    } cases[] = {
        {"a letter and two lines", QString::fromUtf8("\xC3\xA9\r\nx\ny"), 1, "\xE9\r\nx\r\ny", {}},
        {"a carriage-return sign", QString(QChar(0x240D)), 0, {}, "\u240D"},
        {"a line separator, named visibly", QString(QChar(0x2028)), 2, {}, "\\u2028"},
        {"a continuation sign at a line end", QString(QChar(0x21AA)), 2, {}, "\u21AA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("paste.txt");
        WriteText(path, bytes);
        CTextEditor editor(nullptr, path);
        WaitForText(editor);
        const size_t boxes = m_prompts.Boxes().size();
        PlaceCursor(editor, c.block,
                    editor.Editor()->document()->findBlockByNumber(c.block).length() - 1);
        QApplication::clipboard()->setText(c.pasted);
        editor.Editor()->paste();
        Save(editor);
        if (c.refused.empty()) {
            // The end of the first paragraph of the long line is where the display cuts it.
            const size_t at = std::string("top\r\n").size() + (c.block == 1 ? display : 0);
            EXPECT_TRUE(
                SameBytes(ReadText(path), bytes.substr(0, at) + c.stored + bytes.substr(at)));
            EXPECT_EQ(m_prompts.Boxes().size(), boxes);
        } else {
            EXPECT_TRUE(SameBytes(ReadText(path), bytes));
            ASSERT_EQ(m_prompts.Boxes().size(), boxes + 1);
            EXPECT_EQ(m_prompts.Boxes().back().text, "T665" + c.refused);
        }
    }

    const std::string path = PathOf("copy.txt");
    WriteText(path, bytes);
    CTextEditor editor(nullptr, path);
    WaitForText(editor);
    QTextCursor selection(editor.Editor()->document()->findBlockByNumber(0));
    selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    editor.Editor()->setTextCursor(selection);
    editor.Editor()->copy();
    EXPECT_TRUE(
        SameBytes(QApplication::clipboard()->text().toStdString(), "top\n" + line + "\nend"));
}

// A save runs as a job: meanwhile the window shows its progress and a Cancel, takes no edits,
// and its close box drops nothing; the modified mark goes only once the file is written whole.
TEST_F(TextEditor, ASaveRunsAsAJobAndTheMarkGoesWithTheFileWritten) {
    const std::string bytes = DayLogOf(24u << 20);
    const std::string path = PathOf("large.log");
    WriteText(path, bytes);
    CTextEditor editor(nullptr, path);
    editor.show();
    WaitForText(editor);
    Type(editor, "note");
    int furthest = 0;
    QObject::connect(editor.LoadProgress(), &QProgressBar::valueChanged,
                     [&](int value) { furthest = std::max(furthest, value); });

    editor.OnSave();
    EXPECT_TRUE(editor.IsSaving());
    EXPECT_TRUE(editor.IsModified());
    EXPECT_TRUE(editor.Editor()->isReadOnly());
    EXPECT_FALSE(editor.Command("Save")->isEnabled());
    EXPECT_FALSE(editor.LoadProgress()->isHidden());
    EXPECT_FALSE(editor.CancelButton()->isHidden());
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    WaitForSave(editor);
    EXPECT_TRUE(SameBytes(ReadText(path), bytes + "note"));
    EXPECT_EQ(furthest, editor.LoadProgress()->maximum());
    EXPECT_FALSE(editor.IsModified());
    EXPECT_FALSE(editor.Editor()->isReadOnly());
    EXPECT_TRUE(editor.LoadProgress()->isHidden());
    EXPECT_TRUE(editor.CancelButton()->isHidden());
    EXPECT_TRUE(m_prompts.Boxes().empty());
}

// Cancel leaves the file as it was and no part of the new one beside it; the text keeps its mark.
// The save is held at its question about the file someone else wrote meanwhile, so that the
// Cancel comes while it runs.
TEST_F(TextEditor, ACancelledSaveLeavesTheEarlierFileAndNoPartOfTheNewOne) {
    const fs::path folder = m_folders.Root() / "cancel";
    fs::create_directories(folder);
    const std::string path = (folder / "notes.txt").string();
    WriteText(path, "first version\r\n");
    CTextEditor editor(nullptr, path);
    WaitForText(editor);
    Type(editor, "more");
    WriteText(path, "someone else's version\r\n");
    std::promise<void> cancelled;
    const std::shared_future<void> cancelSeen = cancelled.get_future().share();
    m_prompts.QueueHeldAnswer(BoxAnswer::Yes, [cancelSeen] { cancelSeen.wait(); });

    editor.OnSave();
    ASSERT_TRUE(WaitUntil([&] { return m_prompts.Boxes().size() == 1; }, kEventBoundMs));
    EXPECT_EQ(m_prompts.Boxes()[0].text, "T666\n" + path);
    editor.CancelButton()->click();
    cancelled.set_value();
    WaitForSave(editor);
    EXPECT_EQ(ReadText(path), "someone else's version\r\n");
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(editor.IsModified());
    EXPECT_EQ(editor.Editor()->toPlainText(), "first version\nmore");
    EXPECT_TRUE(Logged("Saving the file stopped, the file is left as it was : " + path));
}

// A read that ends with an error gives the window back and says why, once.
TEST_F(TextEditor, AReadThatEndsWithAnErrorGivesTheWindowBack) {
    const std::string path = PathOf("fails.txt");
    WriteText(path, "text\r\n");
    SetJobRunHook([](const Job& job) {
        if (job.Description() == "Text file load")
            throw std::runtime_error("the disk went away");
    });
    CTextEditor editor(nullptr, path);
    WaitForText(editor);
    SetJobRunHook({});
    ASSERT_EQ(m_prompts.Boxes().size(), 1u);
    EXPECT_EQ(m_prompts.Boxes()[0].text,
              "This could not be finished: Text file load.\nthe disk went away");
    const std::vector<std::string> log = LogEntries();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Text file load ended with an error : the disk went away"),
              1);
    EXPECT_EQ(editor.windowTitle(), "Zorvik - T239");
    EXPECT_FALSE(editor.Editor()->isReadOnly());
    EXPECT_TRUE(editor.LoadProgress()->isHidden());
    EXPECT_TRUE(editor.Command("Save")->isEnabled());
}

TEST_F(TextEditor, AThreePageTextPrintsOnThreePages) {
    if (CommandOutput("command -v pdfinfo pdftotext").empty())
        GTEST_SKIP() << "poppler-utils is not installed";
    const auto print = [this](const std::string& text, const std::string& pdf) {
        WriteText(PathOf("print.txt"), text);
        CTextEditor editor(nullptr, PathOf("print.txt"));
        WaitForText(editor);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return editor.PrintTo(printer);
    };
    // How many lines one page holds, from a first print.
    const std::string probe = PathOf("probe.pdf");
    ASSERT_GT(print(NumberedLines(400), probe), 1);
    const std::string firstPage = PdfPageText(probe, 1);
    int perPage = 0;
    while (firstPage.find("Line " + std::to_string(perPage + 1) + " of") != std::string::npos)
        ++perPage;
    ASSERT_GT(perPage, 10);

    const int lines = perPage * 2 + perPage / 2;
    const std::string pdf = PathOf("three.pdf");
    EXPECT_EQ(print(NumberedLines(lines), pdf), 3);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_NE(PdfPageText(pdf, 1).find("Line 1 of"), std::string::npos);
    EXPECT_NE(PdfPageText(pdf, 3).find("Line " + std::to_string(lines) + " of"), std::string::npos);
}
