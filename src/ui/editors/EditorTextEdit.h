#pragma once
// The text editor's edit control. Every line break the user types or pastes is a line end of
// the file's own kind, whatever paragraph it is made in; the clipboard gets the text as the file
// holds it; the breaks that are not the file's own line end are shown by a small sign painted
// at the end of the line before them, which is no part of the text.
#include <QPlainTextEdit>

class EditorTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit EditorTextEdit(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The text at the cursor (a selection replaced), its line breaks (LF, CR LF, CR or U+2029)
    // made as the file's own line ends, in one step of the undo history.
    void InsertLines(const QString& text);
    void PaintBreakSigns();
};
