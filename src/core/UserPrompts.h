#pragma once
// How the logic reaches the user for message boxes and questions. The desktop program installs
// an implementation that posts to the GUI thread; tests install scripted ones.
#include <string>

enum class BoxKind { Error, Information, Question, Warning };
enum class BoxButtons { Ok, YesNo, OkCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// The answer of a box that was not answered with a button: Ok, No or Cancel.
BoxAnswer DeclinedAnswer(BoxButtons buttons);

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;
    // Shows a box and waits for the answer (Ok for a box with one button).
    virtual BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                                  BoxButtons buttons) = 0;
};

// The prompts in force. Without an installed implementation boxes go to standard error and
// questions are answered No or Cancel. On the thread of a job that has been asked to stop nothing
// is shown: every box is answered as if declined (Ok, No or Cancel).
IUserPrompts& Prompts();
// Installs an implementation (not owned); nullptr restores the default.
void SetPrompts(IUserPrompts* prompts);
