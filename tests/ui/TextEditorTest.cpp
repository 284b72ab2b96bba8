// The text editor: whole files in and out byte for byte, the question before changes are
// dropped, refusals and failures that keep the text, and printing cut to whole inches.
#include "ui/editors/TextEditor.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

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

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "Line " + std::to_string(i) + " of the text\r\n";
    return text;
}

} // namespace

class TextEditor : public ::testing::Test {
protected:
    void SetUp() override { g_pEquipmentInfo->SetTexts(NumberedTexts(700)); }

    std::string PathOf(const std::string& name) const { return (m_folders.Root() / name).string(); }
    void Type(CTextEditor& editor, const QString& text) {
        editor.Editor()->moveCursor(QTextCursor::End);
        editor.Editor()->insertPlainText(text);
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
    EXPECT_EQ(editor.windowTitle().toStdString(), path);
    EXPECT_EQ(editor.Editor()->toPlainText().size(),
              static_cast<qsizetype>(bytes.size() - std::count(bytes.begin(), bytes.end(), '\r')));
    EXPECT_TRUE(
        editor.Editor()->toPlainText().contains(QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC")));
    EXPECT_FALSE(editor.IsModified());
    editor.OnSave();
    EXPECT_EQ(ReadText(path), bytes);

    Type(editor, QString::fromUtf8("\nAdded \xC3\xBC"));
    EXPECT_TRUE(editor.IsModified());
    editor.OnSave();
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
        Type(editor, "typed");
        m_prompts.QueueAnswer(c.answer);
        editor.OnNew();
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
    editor.OnSave();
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

TEST_F(TextEditor, AThreePageTextPrintsOnThreePages) {
    if (CommandOutput("command -v pdfinfo pdftotext").empty())
        GTEST_SKIP() << "poppler-utils is not installed";
    const auto print = [this](const std::string& text, const std::string& pdf) {
        WriteText(PathOf("print.txt"), text);
        CTextEditor editor(nullptr, PathOf("print.txt"));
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
