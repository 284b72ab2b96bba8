#pragma once
// Records every box the logic shows and answers questions from a script.
#include "core/UserPrompts.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct AskedChoice {
    ChoiceKind kind;
    FileChoice choice;
};

struct ShownBox {
    std::string text;
    std::string caption;
    BoxKind kind;
    BoxButtons buttons;
};

class ScriptedPrompts : public PathListPrompts {
public:
    // Installs itself for its lifetime.
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // Answers given to the next questions, in order; when none is left, questions get No/Cancel.
    void QueueAnswer(BoxAnswer answer);
    // The same, given only once whileOpen has returned: the question stays open meanwhile. It runs
    // where the question was asked; on the GUI thread a window test runs the event loop in it, as
    // a modal box does.
    void QueueHeldAnswer(BoxAnswer answer, std::function<void()> whileOpen);
    std::vector<ShownBox> Boxes() const;
    // Paths given to the next file or folder choices, in order; an empty list cancels one.
    // When none is left, choices are cancelled.
    void QueueChoice(std::vector<std::string> paths);
    std::vector<AskedChoice> Choices() const;

    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override;

protected:
    std::vector<std::string> ChoosePaths(ChoiceKind kind, const FileChoice& choice) override;

private:
    mutable std::mutex m_mutex;
    struct Answer {
        BoxAnswer answer;
        std::function<void()> whileOpen;
    };
    std::deque<Answer> m_answers;
    std::vector<ShownBox> m_boxes;
    std::deque<std::vector<std::string>> m_choiceAnswers;
    std::vector<AskedChoice> m_choices;
};
