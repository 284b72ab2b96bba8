/*
 * Carries progress calls from whatever thread makes them to the widgets of one page. The setters
 * wrap their change in a small function, OnPage queues it to the router's own thread, and the
 * control is changed there. Creating a router also installs it as the program's update progress.
 */
#include "ui/update/UpdateProgressRouter.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

UpdateProgressRouter::UpdateProgressRouter(QObject* parent) : QObject(parent) {
    SetUpdateProgress(this);
}

UpdateProgressRouter::~UpdateProgressRouter() {
    // Another router may have been installed since; that one must stay in place.
    if (&UpdateProgress() == this)
        SetUpdateProgress(nullptr);
}

void UpdateProgressRouter::Register(UpdatePage page, const UpdateProgressControls& controls) {
    m_pages[page] = controls;
}

template <class Work> void UpdateProgressRouter::OnPage(UpdatePage page, Work work) {
    QMetaObject::invokeMethod(
        this,
        [this, page, work = std::move(work)] {
            // Looked up on delivery, not at the call, so m_pages is touched by one thread and
            // needs no lock.
            auto found = m_pages.find(page);
            if (found != m_pages.end())
                work(found->second);
        },
        Qt::QueuedConnection);
}

void UpdateProgressRouter::SetProgressRange(UpdatePage page, int maximum) {
    OnPage(page, [maximum](const UpdateProgressControls& controls) {
        if (controls.bar)
            controls.bar->setRange(0, maximum);
    });
}

void UpdateProgressRouter::SetProgressBar(UpdatePage page, int position) {
    OnPage(page, [position](const UpdateProgressControls& controls) {
        if (controls.bar)
            controls.bar->setValue(position);
    });
}

void UpdateProgressRouter::SetProgressText(UpdatePage page, const std::string& text) {
    // Converted and held by the closure, because the caller's string may be gone when the queued
    // call runs.
    OnPage(page, [text = QString::fromStdString(text)](const UpdateProgressControls& controls) {
        if (controls.text)
            controls.text->setText(text);
    });
}

void UpdateProgressRouter::SetStatusLine(UpdatePage page, const std::string& text) {
    OnPage(page, [text = QString::fromStdString(text)](const UpdateProgressControls& controls) {
        if (controls.status)
            controls.status->setText(text);
    });
}

// The desktop has one short tone; pitch and length are the script's wish only.
void UpdateProgressRouter::Beep(int, int) {
    QMetaObject::invokeMethod(
        this, [] { QApplication::beep(); }, Qt::QueuedConnection);
}
