#pragma once
// Records every box the logic shows and answers questions from a script.
#include "core/UserPrompts.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct ShownBox {
    std::string text;
    std::string caption;
    BoxKind kind;
    BoxButtons buttons;
};

class ScriptedPrompts : public IUserPrompts {
public:
    // Installs itself for its lifetime.
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // Answers given to the next questions, in order; when none is left, questions get No/Cancel.
    void QueueAnswer(BoxAnswer answer);
    std::vector<ShownBox> Boxes() const;

    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override;

private:
    mutable std::mutex m_mutex;
    std::deque<BoxAnswer> m_answers;
    std::vector<ShownBox> m_boxes;
};
