#pragma once
// How the logic reaches the user for message boxes and questions. The desktop program installs
// an implementation that posts to the GUI thread; tests install scripted ones.
#include <optional>
#include <string>
#include <vector>

enum class BoxKind { Error, Information, Question, Warning };
enum class BoxButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// The answer of a box that was not answered with a button: Ok, No or Cancel.
BoxAnswer DeclinedAnswer(BoxButtons buttons);

// What a file or folder dialog shows and where it starts.
struct FileChoice {
    std::string caption;
    // A folder, or a suggested file path (its folder is opened and its name proposed).
    std::string startPath;
    // Name filters in the dialog's form, e.g. "Zorvik PRO(*.pro *.PRO)"; several joined by ";;".
    std::string filter;
    // Saving only: added when the typed name has no suffix.
    std::string defaultSuffix;
};

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;
    // Shows a box and waits for the answer (Ok for a box with one button).
    virtual BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                                  BoxButtons buttons) = 0;
    // File choices answer the chosen path, or nothing when the user cancelled. A program without
    // dialogs cancels every choice.
    virtual std::optional<std::string> ChooseOpenFile(const FileChoice& choice);
    // One or several existing files; empty when cancelled.
    virtual std::vector<std::string> ChooseOpenFiles(const FileChoice& choice);
    // Asks before an existing file is overwritten.
    virtual std::optional<std::string> ChooseSaveFile(const FileChoice& choice);
    virtual std::optional<std::string> ChooseFolder(const FileChoice& choice);
};

enum class ChoiceKind { OpenFile, OpenFiles, SaveFile, Folder };

// Prompts whose four file choices are one: a list of chosen paths, empty when cancelled; the
// choices of one path take the first.
class PathListPrompts : public IUserPrompts {
public:
    std::optional<std::string> ChooseOpenFile(const FileChoice& choice) override;
    std::vector<std::string> ChooseOpenFiles(const FileChoice& choice) override;
    std::optional<std::string> ChooseSaveFile(const FileChoice& choice) override;
    std::optional<std::string> ChooseFolder(const FileChoice& choice) override;

protected:
    virtual std::vector<std::string> ChoosePaths(ChoiceKind kind, const FileChoice& choice) = 0;
};

// The prompts in force. Without an installed implementation boxes go to standard error and
// questions are answered No or Cancel. On the thread of a job that has been asked to stop nothing
// is shown: every box is answered as if declined (Ok, No or Cancel), every choice as cancelled.
IUserPrompts& Prompts();
// Installs an implementation (not owned); nullptr restores the default.
void SetPrompts(IUserPrompts* prompts);
