// Not a test: opening a 16 MiB Day.log in the text editor against reading and decoding the same
// file and handing the text to a bare QPlainTextEdit (goal >= 0.8), offscreen.
#include "core/TextCodec.h"
#include "support/ProcessState.h"
#include "support/TestFolders.h"
#include "ui/editors/TextEditor.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string LogText(size_t bytes) {
    std::string text;
    text.reserve(bytes + 80);
    for (int line = 0; text.size() < bytes; ++line)
        text += "Command writing in serial port : *?VR line " + std::to_string(line) +
                " caf\xe9<-->Thu Dec 17 07:55:00 2026\r\n";
    text.resize(bytes);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const ProcessStateGuard state;
    TestFolders folders("bench-editor");
    const std::string path = (folders.Root() / "Day.log").string();
    WriteText(path, LogText(16u << 20));

    const auto bareStart = Clock::now();
    {
        QPlainTextEdit bare;
        bare.setPlainText(QString::fromStdString(Cp1252ToUtf8(ReadText(path))));
    }
    const double bare = SecondsSince(bareStart);

    const auto editorStart = Clock::now();
    {
        CTextEditor editor(nullptr, path);
        if (editor.Editor()->document()->isEmpty()) {
            std::fprintf(stderr, "the editor showed nothing\n");
            return 1;
        }
    }
    const double editor = SecondsSince(editorStart);
    std::printf("%-44s %9.3f s   reference %9.3f s   ratio %.2f   (goal >= 0.8)\n",
                "16 MiB Day.log opened in the text editor", editor, bare, bare / editor);
    return 0;
}
