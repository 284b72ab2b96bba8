/*
 * Stands in for the user: each box or path choice is recorded, then answered from the front of its
 * own queue, or declined when that queue is empty. The object installs itself with SetPrompts, and
 * one mutex guards the queues and the records.
 */
#include "support/ScriptedPrompts.h"

ScriptedPrompts::ScriptedPrompts() {
    SetPrompts(this);
}

ScriptedPrompts::~ScriptedPrompts() {
    SetPrompts(nullptr);
}

void ScriptedPrompts::QueueAnswer(BoxAnswer answer) {
    QueueHeldAnswer(answer, {});
}

void ScriptedPrompts::QueueHeldAnswer(BoxAnswer answer, std::function<void()> whileOpen) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back({answer, std::move(whileOpen)});
}

std::vector<ShownBox> ScriptedPrompts::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

BoxAnswer ScriptedPrompts::ShowMessage(const std::string& text, const std::string& caption,
                                       BoxKind kind, BoxButtons buttons) {
    Answer next{DeclinedAnswer(buttons), {}};
    {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({text, caption, kind, buttons});
        // A box with only OK is no question, so it leaves the queued answers for later ones.
        if (buttons == BoxButtons::Ok)
            return BoxAnswer::Ok;
        if (!m_answers.empty()) {
            next = std::move(m_answers.front());
            m_answers.pop_front();
        }
    }
    // Runs after the mutex is released, so the callback may call Boxes or queue further answers;
    // with the lock held that would deadlock.
    if (next.whileOpen)
        next.whileOpen();
    return next.answer;
}

void ScriptedPrompts::QueueChoice(std::vector<std::string> paths) {
    std::lock_guard lock(m_mutex);
    m_choiceAnswers.push_back(std::move(paths));
}

std::vector<AskedChoice> ScriptedPrompts::Choices() const {
    std::lock_guard lock(m_mutex);
    return m_choices;
}

std::vector<std::string> ScriptedPrompts::ChoosePaths(ChoiceKind kind, const FileChoice& choice) {
    std::lock_guard lock(m_mutex);
    m_choices.push_back({kind, choice});
    if (m_choiceAnswers.empty())
        return {};
    // An empty queued list is used up too and returns the same as no list: cancelled.
    std::vector<std::string> paths = std::move(m_choiceAnswers.front());
    m_choiceAnswers.pop_front();
    return paths;
}
