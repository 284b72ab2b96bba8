/*
 * Keeps the break marks of the paragraphs right while the user edits, and shows them. Enter and
 * pasted text both go through InsertLines, which gives each new paragraph the plain format;
 * copying goes through ClipboardTextOf, which reads the marks. Painting adds the signs after the
 * base class has drawn the text, so they never enter the document.
 */
#include "ui/editors/EditorTextEdit.h"

#include "ui/editors/EditorText.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// The sign painted after a line whose next paragraph starts with the break; nothing for the
// file's own line end.
QString SignOf(LineBreak lineBreak) {
    switch (lineBreak) {
    case LineBreak::FileLineEnd:
        return {};
    case LineBreak::Display:
        return QString(QChar(0x21AA));
    case LineBreak::Cr:
        return QString(QChar(0x240D));
    case LineBreak::Lf:
        return QString(QChar(0x240A));
    case LineBreak::CrLf:
        break;
    }
    return QString(QChar(0x240D)) + QChar(0x240A);
}

} // namespace

EditorTextEdit::EditorTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void EditorTextEdit::keyPressEvent(QKeyEvent* event) {
    // The base class would copy the current paragraph's mark to the new one, and for Shift+Enter
    // insert a U+2028 instead of starting a paragraph.
    if (!isReadOnly() && (event->matches(QKeySequence::InsertParagraphSeparator) ||
                          event->matches(QKeySequence::InsertLineSeparator))) {
        InsertLines(QString(QChar('\n')));
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QMimeData* EditorTextEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(ClipboardTextOf(*document(), cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void EditorTextEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText())
        return;
    InsertLines(source->text());
    ensureCursorVisible();
}

void EditorTextEdit::InsertLines(const QString& text) {
    // CR LF stands first in the pattern, so the pair is one break: "a\r\nb" gives two lines, not
    // three.
    static const QRegularExpression kBreak(QStringLiteral("\r\n|[\r\n\u2029]"));
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QStringList lines = text.split(kBreak);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The format is passed because insertBlock() without one copies the current paragraph's: a
        // break typed after a lone CR would be saved as another lone CR.
        if (i > 0)
            cursor.insertBlock(BlockFormatOf(LineBreak::FileLineEnd));
        cursor.insertText(lines[i]);
    }
    cursor.endEditBlock();
    // textCursor() returned a copy, so the editor's own cursor has to be moved after the text.
    setTextCursor(cursor);
}

void EditorTextEdit::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    PaintBreakSigns();
}

void EditorTextEdit::PaintBreakSigns() {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF area = blockBoundingGeometry(block).translated(offset);
        // Paragraphs come from top to bottom, so the first one below the viewport ends the work.
        if (area.top() > viewport()->height())
            break;
        // A break is marked on the paragraph after it, so the sign for this one is looked up there
        // and the last paragraph has none.
        const QTextBlock next = block.next();
        const QTextLayout* layout = block.layout();
        if (!next.isValid() || !block.isVisible() || !layout || layout->lineCount() == 0)
            continue;
        const QString sign = SignOf(LineBreakBefore(next));
        if (sign.isEmpty())
            continue;
        // In a wrapped paragraph the sign belongs after the last of its screen lines.
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        const QRectF line = last.naturalTextRect().translated(area.topLeft());
        painter.drawText(QRectF(line.right() + 2, line.top(), line.height() * 2, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, sign);
    }
}
