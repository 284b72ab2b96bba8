#pragma once
// One live measurement panel, built from its entry of the panel table and laid over the Monitor's
// frame. Its poller runs from construction; readings reach the labels as queued calls, and the
// poller is stopped and joined before any label goes. A polling that fails is reported to the
// page, which closes the panel.
#include "measure/PanelPoller.h"

#include <QWidget>

#include <map>
#include <memory>

class QLabel;
class QProgressBar;

class MeasurementPanel : public QWidget, private IReadingSink {
    Q_OBJECT
public:
    MeasurementPanel(PanelName name, bool kalder, bool dvbSNotDss, QWidget* page);
    ~MeasurementPanel() override;

    PanelName Name() const { return m_spec.name; }
    // Stops and joins the poller; harmless twice.
    void StopPolling();
    int Cycles() const { return m_poller ? m_poller->Cycles() : 0; }
    // The label of a template control, or nullptr.
    QLabel* Control(int control) const;
    QProgressBar* Bar() const { return m_bar; }

signals:
    // The polling ended with an error; the text of its failure box.
    void PollingEnded(const QString& failureText);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show(const ReadingUpdate& update) override;
    void PollingFailed(const Job& job) override;
    void Apply(const ReadingUpdate& update);
    QLabel* AddLabel(int control, const QString& text, const QString& style, Qt::Alignment align);
    // The unit label beside a field's value.
    QLabel* AddUnit(const FieldLabel& field);
    void BuildLabels(bool kalder, bool dvbSNotDss);
    void BuildBar();
    void LayOut();

    const PanelSpec& m_spec;
    std::map<int, QLabel*> m_controls;
    std::map<QWidget*, QRect> m_units; // each widget's place in dialog units
    std::map<int, QLabel*> m_unitOf;   // by value control
    QProgressBar* m_bar = nullptr;
    std::unique_ptr<PanelPoller> m_poller;
};
