#include "core/AppFlags.h"
#include "core/Folders.h"
#include "ui/main/Velmora30Dlg.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/GuiPrompts.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

bool CommandLineAsksHidden(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).find("Hide") != std::string::npos)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt switches to the user's locale; frequencies and reports need the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    g_bStartHidden = CommandLineAsksHidden(argc, argv);
    g_strProgramFolder = ExecutableFolder();
    if (g_strProgramFolder.empty()) {
        std::fputs("The program's own folder cannot be found (/proc/self/exe cannot be read).\n",
                   stderr);
        return 1;
    }

    CVelmora30Dlg window(MainWindowOptions{.splashMs = 2000, .endsEventLoop = true});
    // Every box of the logic, the fatal XML box and the day-log box included, is a real one.
    CGuiPrompts prompts(&window);
    const DesktopOpener opener;
    // A start that stopped has told why; it is no success for whoever started the program.
    if (!window.OnInitDialog())
        return EXIT_FAILURE;
    window.show();
    return app.exec();
}
