#pragma once
// The folders of the program, set once at start-up (tests point them at temporary folders).
#include <string>

// The data folder: $VELMORA3_DATA, else $HOME/Velmora3.
extern std::string g_strUserFolder;
// The program folder: the folder of the executable; read only.
extern std::string g_strProgramFolder;

// Where the data folder is by default (the environment rule above).
std::string DefaultUserFolder();
// The folder of the running executable.
std::string ExecutableFolder();
// The template folder: $VELMORA3_TEMPLATE, else the installed share folder, else the current
// directory.
std::string TemplateFolder();

// True when the folder holds a file (not a folder) of that name, compared without regard to
// case; both arguments are trimmed of white space first.
bool FileExistsInFolder(const std::string& folder, const std::string& fileName);
