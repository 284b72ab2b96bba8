#pragma once
// The folders of the program, set once at start-up (tests point them at temporary folders).
#include <string>
#include <vector>

// The data folder: $VELMORA3_DATA, else $HOME/Velmora3.
extern std::string g_strUserFolder;
// The program folder: the folder of the executable; read only.
extern std::string g_strProgramFolder;

// Where the data folder is by default (the environment rule above).
std::string DefaultUserFolder();
// The folder of the running executable.
std::string ExecutableFolder();
// Where the template folder was looked for, in order, and the first of those that holds a file of
// the template (Client.xml, Selected.xml, Resource.xml); folder is empty when none does.
struct TemplateSearch {
    std::string folder;
    std::vector<std::string> searched;
};

// Looks in $VELMORA3_TEMPLATE, then in share/ZORVIK/Velmora3 of the prefix two folders above the
// program folder (the install tree puts the program in <prefix>/lib/velmora3, and the build tree
// mirrors that layout), then of /usr/local and /usr, and last in the current directory.
TemplateSearch FindTemplateFolder(const std::string& programFolder);
// The template folder of this program: FindTemplateFolder from the executable's folder.
TemplateSearch FindTemplateFolder();
// Why a search found nothing, naming every folder it looked in.
std::string TemplateNotFoundText(const TemplateSearch& search);

// True when the folder holds a file (not a folder) of that name, compared without regard to
// case; both arguments are trimmed of white space first.
bool FileExistsInFolder(const std::string& folder, const std::string& fileName);
