#pragma once
// A drop-down whose entries may be longer than it is wide: its list opens as wide as the longest
// entry, and the chosen entry is shown shortened with an ellipsis rather than cut.
#include <QComboBox>

class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The chosen entry as the field shows it.
    QString ShownText() const;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
