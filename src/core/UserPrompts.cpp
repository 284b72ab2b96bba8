/*
 * Routes message boxes and file choices from the logic to the installed implementation. Prompts()
 * hands out one fixed wrapper, which looks at the current job's stop request first and then
 * forwards the call to the installed pointer, or to the standard error fallback when that is null.
 * PathListPrompts reduces the four file choices to a single ChoosePaths call.
 */
#include "core/UserPrompts.h"

#include "core/JobStop.h"

#include <atomic>
#include <cstdio>

namespace {

// Overrides the box alone; its file choices stay the base class versions, which answer as
// cancelled.
class StandardErrorPrompts : public IUserPrompts {
public:
    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind,
                          BoxButtons buttons) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        return DeclinedAnswer(buttons);
    }
};

StandardErrorPrompts g_defaultPrompts;
std::atomic<IUserPrompts*> g_prompts{nullptr};

// The pointer is loaded once, so the null test and the returned reference agree even if SetPrompts
// runs on another thread in between.
IUserPrompts& InstalledPrompts() {
    IUserPrompts* prompts = g_prompts.load();
    return prompts ? *prompts : g_defaultPrompts;
}

// A job that is being stopped (the user closed its window or the program) asks nobody anything
// more: its boxes would outlive the window they belong to.
class StopAwarePrompts : public IUserPrompts {
public:
    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override {
        if (CurrentJobStopRequested())
            return DeclinedAnswer(buttons);
        return InstalledPrompts().ShowMessage(text, caption, kind, buttons);
    }
    std::optional<std::string> ChooseOpenFile(const FileChoice& choice) override {
        if (CurrentJobStopRequested())
            return std::nullopt;
        return InstalledPrompts().ChooseOpenFile(choice);
    }
    std::vector<std::string> ChooseOpenFiles(const FileChoice& choice) override {
        if (CurrentJobStopRequested())
            return {};
        return InstalledPrompts().ChooseOpenFiles(choice);
    }
    std::optional<std::string> ChooseSaveFile(const FileChoice& choice) override {
        if (CurrentJobStopRequested())
            return std::nullopt;
        return InstalledPrompts().ChooseSaveFile(choice);
    }
    std::optional<std::string> ChooseFolder(const FileChoice& choice) override {
        if (CurrentJobStopRequested())
            return std::nullopt;
        return InstalledPrompts().ChooseFolder(choice);
    }
};

StopAwarePrompts g_stopAwarePrompts;

} // namespace

// YesNoCancel gives Cancel, so declining stays distinct from an explicit No; YesNo has no Cancel
// to give and falls back to No.
BoxAnswer DeclinedAnswer(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::YesNo:
        return BoxAnswer::No;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel:
        return BoxAnswer::Cancel;
    case BoxButtons::Ok:
        break;
    }
    return BoxAnswer::Ok;
}

std::optional<std::string> IUserPrompts::ChooseOpenFile(const FileChoice&) {
    return std::nullopt;
}

std::vector<std::string> IUserPrompts::ChooseOpenFiles(const FileChoice&) {
    return {};
}

std::optional<std::string> IUserPrompts::ChooseSaveFile(const FileChoice&) {
    return std::nullopt;
}

std::optional<std::string> IUserPrompts::ChooseFolder(const FileChoice&) {
    return std::nullopt;
}

namespace {

// A list of "a" and "b" gives "a"; the empty list of a cancelled choice becomes nullopt, as
// front() must not be called on it.
std::optional<std::string> FirstOf(const std::vector<std::string>& paths) {
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

} // namespace

std::optional<std::string> PathListPrompts::ChooseOpenFile(const FileChoice& choice) {
    return FirstOf(ChoosePaths(ChoiceKind::OpenFile, choice));
}

std::vector<std::string> PathListPrompts::ChooseOpenFiles(const FileChoice& choice) {
    return ChoosePaths(ChoiceKind::OpenFiles, choice);
}

std::optional<std::string> PathListPrompts::ChooseSaveFile(const FileChoice& choice) {
    return FirstOf(ChoosePaths(ChoiceKind::SaveFile, choice));
}

std::optional<std::string> PathListPrompts::ChooseFolder(const FileChoice& choice) {
    return FirstOf(ChoosePaths(ChoiceKind::Folder, choice));
}

// The wrapper is the same object whatever is installed, so a reference a caller keeps follows
// later SetPrompts calls.
IUserPrompts& Prompts() {
    return g_stopAwarePrompts;
}

// A call already forwarded keeps using the earlier object, which must therefore outlive it.
void SetPrompts(IUserPrompts* prompts) {
    g_prompts.store(prompts);
}
