/*
 * Builds a fixed-size about box from labels, a picture and a single OK button. Both public classes
 * pass through the constructor that takes OkEnds and differ only in whether OK accepts or rejects
 * the dialog. The widgets are children of the dialog, so Qt deletes them with it.
 */
#include "ui/main/AboutDlg.h"

#include "ui/widgets/UiResources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* Centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFrame* EtchedLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CAboutDlg(parent, OkEnds::Accepted) {}

// OK ends this one through reject(), the slot Escape also uses, so the dialog's result does not
// tell the two apart.
CAbout::CAbout(QWidget* parent) : CAboutDlg(parent, OkEnds::Rejected) {}

CAboutDlg::CAboutDlg(QWidget* parent, OkEnds okEnds) : QDialog(parent) {
    // Comes before the pixmap below, whose ":/" path is looked up in the Qt resources; a path not
    // found there would leave the picture blank.
    EnsureUiResources();
    setObjectName("About");
    setWindowTitle("About Velmora3");
    auto* title = Centred("Velmora3", this);
    title->setObjectName("AboutTitle");
    title->setStyleSheet("font: bold 24px Arial;");
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(":/velmora3/about.png"));
    auto* identity = new QVBoxLayout;
    identity->addWidget(Centred("Updates for ZORVIK equipments", this));
    identity->addWidget(Centred("Version 3.16", this));
    auto* head = new QHBoxLayout;
    head->addWidget(picture);
    // The stretch of 1 gives the spare width to the text beside the picture.
    head->addLayout(identity, 1);

    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this,
            okEnds == OkEnds::Accepted ? &QDialog::accept : &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(EtchedLine(this));
    layout->addLayout(head);
    layout->addWidget(Centred(QString::fromUtf8("Copyright \u00A9 ZORVIK."), this));
    layout->addWidget(Centred("All rights reserved.", this));
    layout->addWidget(Centred("This program is protected by copyright law.", this));
    layout->addWidget(Centred("https://www.zorvik.example", this));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Keeps the dialog at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
