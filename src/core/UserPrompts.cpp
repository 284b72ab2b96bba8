#include "core/UserPrompts.h"

#include <atomic>
#include <cstdio>

namespace {

class StandardErrorPrompts : public IUserPrompts {
public:
    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind,
                          BoxButtons buttons) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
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
};

StandardErrorPrompts g_defaultPrompts;
std::atomic<IUserPrompts*> g_prompts{nullptr};

} // namespace

IUserPrompts& Prompts() {
    IUserPrompts* prompts = g_prompts.load();
    return prompts ? *prompts : g_defaultPrompts;
}

void SetPrompts(IUserPrompts* prompts) {
    g_prompts.store(prompts);
}
