/*
 * Registers the ui resources on the first call; later calls do nothing.
 */
#include "ui/widgets/UiResources.h"

#include <QtGlobal>

void EnsureUiResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(ui);
        return true;
    }();
    (void)registered;
}
