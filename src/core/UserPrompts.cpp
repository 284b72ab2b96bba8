#include "core/UserPrompts.h"

#include "core/JobStop.h"

#include <atomic>
#include <cstdio>

namespace {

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
};

StopAwarePrompts g_stopAwarePrompts;

} // namespace

BoxAnswer DeclinedAnswer(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::YesNo:
        return BoxAnswer::No;
    case BoxButtons::OkCancel:
        return BoxAnswer::Cancel;
    case BoxButtons::Ok:
        break;
    }
    return BoxAnswer::Ok;
}

IUserPrompts& Prompts() {
    return g_stopAwarePrompts;
}

void SetPrompts(IUserPrompts* prompts) {
    g_prompts.store(prompts);
}
