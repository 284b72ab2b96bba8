#pragma once
// The one road of every dialog or box a job asks for and waits on: it runs on the GUI thread,
// and once the program's exit has begun nothing opens any more. The exit has already closed the
// dialogs it found, so one opened now would hold the job, and with it the exit, until its bound.
#include <functional>
#include <type_traits>
#include <utility>

class QObject;

// Runs `ask` on the GUI thread and waits for it; runs nothing once the exit has begun.
void AskOnGuiAndWait(QObject* context, const std::function<void()>& ask);

// The answer of `ask`, or `declined` once the exit has begun: the caller's answer that loses
// nothing and does nothing that cannot be undone (no, cancel, nothing chosen).
template <class Answer>
Answer AskOnGuiAndWait(QObject* context, Answer declined,
                       const std::type_identity_t<std::function<Answer()>>& ask) {
    Answer answer = std::move(declined);
    AskOnGuiAndWait(context, [&] { answer = ask(); });
    return answer;
}
