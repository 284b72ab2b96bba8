#include "core/AppFlags.h"
#include "core/Folders.h"
#include "core/XmlTree.h"
#include "ui/main/Velmora30Dlg.h"
#include "ui/widgets/GuiPrompts.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>

namespace {

bool CommandLineAsksHidden(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).find("Hide") != std::string::npos)
            return true;
    return false;
}

// A configuration file the program cannot read ends it, after the user has seen why.
void ShowXmlFailureAndExit(const XmlParseFailure& failure) {
    Prompts().ShowMessage(failure.message, "Velmora3", BoxKind::Error, BoxButtons::Ok);
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt switches to the user's locale; frequencies and reports need the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    g_bStartHidden = CommandLineAsksHidden(argc, argv);
    g_strProgramFolder = ExecutableFolder();

    CVelmora30Dlg window;
    CGuiPrompts prompts(&window);
    SetXmlFatalHandler(ShowXmlFailureAndExit);
    if (!window.OnInitDialog())
        return 0;
    window.show();
    return app.exec();
}
