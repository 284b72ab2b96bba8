/*
 * Fills a page with grey and draws one shared picture over it.
 */
#include "ui/widgets/PageBackground.h"

#include "ui/widgets/UiResources.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

const QPixmap& PageBackground() {
    // Loaded on the first call, as a QPixmap needs the GUI application to exist.
    static const QPixmap picture = [] {
        EnsureUiResources();
        return QPixmap(":/velmora3/page.png");
    }();
    return picture;
}

void PaintPageBackground(QWidget& page) {
    QPainter painter(&page);
    painter.fillRect(page.rect(), QColor(204, 204, 204));
    painter.drawPixmap(0, 0, PageBackground());
}
