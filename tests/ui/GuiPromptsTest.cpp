/*
 * Checks the message boxes and file dialogs shown through Prompts() while a CGuiPrompts object
 * exists. The dialogs are modal and block their caller, so each test starts a timer beforehand
 * that finds the dialog from inside its event loop and answers it. Questions from a worker thread
 * need the test's own thread to keep running events until the answer is there. The installed
 * prompts and the job runner are shared by the process, so each test has to leave them as it found
 * them.
 */
#include "ui/widgets/GuiPrompts.h"
#include "ui/UiWait.h"
#include "ui/widgets/JobRunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Answers the first message box that appears with the given button, noting its thread.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton button) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            // Runs again every 10 ms and answers whichever box is visible, so one answerer can
            // serve several questions in turn; the noted values are then those of the last box.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                    text = box->text();
                    title = box->windowTitle();
                    format = box->textFormat();
                    onGuiThread = QThread::currentThread() == qApp->thread();
                    // Comes last, as the click closes the box. The box must offer this button,
                    // since button() gives null for one it lacks.
                    box->button(button)->click();
                }
        });
        m_timer.start();
    }
    QString text, title;
    Qt::TextFormat format = Qt::AutoText;
    bool onGuiThread = false;

private:
    QTimer m_timer;
};

} // namespace

TEST(GuiPrompts, AQuestionFromAWorkerIsAskedOnTheGuiThreadAndAnswered) {
    QWidget owner;
    CGuiPrompts prompts(&owner);
    BoxAnswerer answerer(QMessageBox::Yes);
    std::atomic<bool> done{false};
    // Starts as No, so that the Yes expected below can only come from the box.
    BoxAnswer answer = BoxAnswer::No;
    std::thread worker([&] {
        answer = Prompts().ShowMessage("Abort the download?", "Velmora3", BoxKind::Question,
                                       BoxButtons::YesNo);
        done = true;
    });
    // The box needs this thread's event loop; joining the worker straight away would leave both
    // threads waiting for each other.
    const bool answered = WaitUntil([&] { return done.load(); });
    // Joined before the assertion, which may leave the test: destroying a thread that is still
    // joinable ends the process.
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer, BoxAnswer::Yes);
    EXPECT_TRUE(answerer.onGuiThread);
    EXPECT_EQ(answerer.text, "Abort the download?");
    EXPECT_EQ(answerer.title, "Velmora3");
}

// Answers the first file dialog that appears: accepts it with the given name typed in, or rejects
// it when the name is empty, noting what it showed.
class FileDialogAnswerer {
public:
    explicit FileDialogAnswerer(const QString& typedName) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, typedName] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            filters = dialog->nameFilters();
            folder = dialog->directory().absolutePath();
            onGuiThread = QThread::currentThread() == qApp->thread();
            if (typedName.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(typedName);
                // QFileDialog declares accept() protected. It is public in QDialog, and the
                // virtual call still reaches the file dialog's own version.
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        m_timer.start();
    }
    QStringList filters;
    QString folder;
    bool onGuiThread = false;

private:
    QTimer m_timer;
};

// Runs a question on a worker thread while this thread serves the events, and joins before it
// reads the answer. The check is an EXPECT because ASSERT cannot be used in a function that
// returns a value.
template <typename Answer> Answer AskFromWorker(const std::function<Answer()>& ask) {
    std::atomic<bool> done{false};
    Answer answer{};
    std::thread worker([&] {
        answer = ask();
        done = true;
    });
    const bool answered = WaitUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(answered);
    return answer;
}

TEST(GuiPrompts, AFileChoiceFromAWorkerOpensInTheSuggestedFolderAndAddsTheSuffix) {
    QTemporaryDir folder;
    CGuiPrompts prompts(nullptr);
    FileDialogAnswerer answerer("set1");
    // The suggested path gives the folder to open in, and the typed "set1" replaces "plans.pro";
    // with the suffix "pro" the answer becomes "set1.pro".
    const FileChoice choice{"Save Plan Set", folder.path().toStdString() + "/plans.pro",
                            "Zorvik PRO(*.pro *.PRO)", "pro"};
    const auto path =
        AskFromWorker<std::optional<std::string>>([&] { return Prompts().ChooseSaveFile(choice); });
    EXPECT_EQ(path, folder.path().toStdString() + "/set1.pro");
    EXPECT_TRUE(answerer.onGuiThread);
    EXPECT_EQ(answerer.filters, QStringList{"Zorvik PRO(*.pro *.PRO)"});
    EXPECT_EQ(answerer.folder, folder.path());
}

TEST(GuiPrompts, ACancelledChoiceAnswersNothing) {
    QTemporaryDir folder;
    CGuiPrompts prompts(nullptr);
    // An empty name makes the answerer reject. A cancelled folder choice then answers with no
    // value, a cancelled choice of files with an empty list.
    FileDialogAnswerer answerer("");
    const FileChoice choice{"Browse", folder.path().toStdString(), "", ""};
    EXPECT_EQ(Prompts().ChooseFolder(choice), std::nullopt);
    EXPECT_TRUE(Prompts().ChooseOpenFiles(choice).empty());
    EXPECT_EQ(answerer.folder, folder.path());
}

TEST(GuiPrompts, BoxesOnTheGuiThreadAnswerDirectlyAndUninstallOnDestruction) {
    {
        CGuiPrompts prompts(nullptr);
        BoxAnswerer answerer(QMessageBox::Cancel);
        EXPECT_EQ(Prompts().ShowMessage("Send?", "Mail", BoxKind::Warning, BoxButtons::OkCancel),
                  BoxAnswer::Cancel);
        EXPECT_EQ(
            Prompts().ShowMessage("Save?", "Editor", BoxKind::Question, BoxButtons::YesNoCancel),
            BoxAnswer::Cancel);
    }
    // The prompts went with the block above, and so did the answerer: a box shown now would wait
    // with nobody to press its button.
    EXPECT_EQ(Prompts().ShowMessage("q", "c", BoxKind::Question, BoxButtons::YesNo), BoxAnswer::No);
}

// Box texts carry names and answers from outside: markup in them is shown, not obeyed.
TEST(GuiPrompts, BoxTextsAreShownAsPlainText) {
    CGuiPrompts prompts(nullptr);
    BoxAnswerer answerer(QMessageBox::Ok);
    const std::string name = "<b>TV-VARDEX-II</b> <a href=\"http://127.0.0.1/\">x</a>";
    Prompts().ShowMessage(name + " is in BOOT mode.", "Velmora3", BoxKind::Information,
                          BoxButtons::Ok);
    EXPECT_EQ(answerer.text.toStdString(), name + " is in BOOT mode.");
    // The text alone proves little, because a QMessageBox returns it as set even when it renders
    // the markup; the format decides what is seen.
    EXPECT_EQ(answerer.format, Qt::PlainText);
}

// The exit closes the boxes jobs wait on: such a box answers as declined. Once the program
// ends, nothing more is shown at all.
TEST(GuiPrompts, BoxesClosedByTheExitAreDeclinedAndNoneShowsAfterIt) {
    CGuiPrompts prompts(nullptr);
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Rejects the box without pressing a button, so the answer has to come from the kind of
        // buttons offered: No for YesNo, Cancel for OkCancel.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    closer.start();
    EXPECT_EQ(Prompts().ShowMessage("Continue?", "c", BoxKind::Question, BoxButtons::YesNo),
              BoxAnswer::No);
    EXPECT_EQ(Prompts().ShowMessage("Send?", "c", BoxKind::Warning, BoxButtons::OkCancel),
              BoxAnswer::Cancel);
    // Stopped so that it cannot reject a box before the answerer below has noted it.
    closer.stop();

    QObject context;
    JobRunner::Instance().ShutDown(&context, std::chrono::milliseconds(0), {});
    BoxAnswerer answerer(QMessageBox::Yes);
    // The answerer would press Yes, so a No together with an empty noted text shows that no box
    // appeared.
    EXPECT_EQ(Prompts().ShowMessage("Continue?", "c", BoxKind::Question, BoxButtons::YesNo),
              BoxAnswer::No);
    EXPECT_TRUE(answerer.text.isEmpty());
    // The runner is one for the whole process and would stay shut down for the tests that follow.
    JobRunner::Instance().Reopen();
}
