#include "ui/advanced/UtilityWindow.h"

#include <QWidget>

namespace {

class NoUtilityWindow : public IUtilityWindow {
public:
    void SetPortControlsEnabled(bool) override {}
    void DisableMenuBar() override {}
    void EnableMenuBar() override {}
};

} // namespace

IUtilityWindow& UtilityWindowOf(const QWidget& page) {
    static NoUtilityWindow none;
    auto* window = dynamic_cast<IUtilityWindow*>(page.window());
    return window ? *window : none;
}
