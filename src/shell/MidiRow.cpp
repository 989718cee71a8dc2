#include "shell/MidiRow.h"

#include "app/Settings.h"
#include "shell/MidiMonitor.h"
#include "shell/MidiPanel.h"

#include <QTimer>
#include <QWidget>

namespace shell {

MidiRow::MidiRow(QWidget& window, MidiPanel& panel, QTimer& pollTimer, app::Settings& settings,
                 std::function<QRect()> screenRoom)
    : window_(window),
      panel_(panel),
      pollTimer_(pollTimer),
      settings_(settings),
      screenRoom_(std::move(screenRoom))
{
}

void MidiRow::attach(app::MidiPorts& ports)
{
    ports_ = &ports;
    // The session opened the first keyboard; the remembered one, by name,
    // wins wherever it is in the list now.
    if (settings_.midiChoice.kind != app::MidiChoice::Kind::Automatic)
        ports.choose(settings_.midiChoice);
    ports.setOnRecorded([this](const app::MidiMonitorLine& line) {
        if (!line.clockOrSensing())
            panel_.blink();
        if (monitor_ != nullptr && monitor_->isVisible())
            monitor_->add(line);
    });
    // A keyboard that comes or goes behind JACK is shown at once; the poll
    // stays for what no notice tells (ALSA).
    ports.setOnChanged([this] { showPorts(); });
    panel_.showPorts(ports);
    pollTimer_.start();
}

void MidiRow::chosen(const app::MidiChoice& choice)
{
    settings_.rememberMidiChoice(choice);
    if (ports_ == nullptr)
        return;
    ports_->choose(choice);
    showPorts();
}

void MidiRow::poll()
{
    if (ports_ == nullptr)
        return;
    if (!ports_->poll() && !panel_.stale())
        return;
    showPorts();
}

void MidiRow::showPorts()
{
    panel_.showPorts(*ports_);
    if (monitor_ != nullptr && monitor_->isVisible())
        monitor_->showAll(*ports_);
}

void MidiRow::showMonitor()
{
    if (ports_ == nullptr)
        return;
    if (monitor_ == nullptr) {
        monitor_ = new MidiMonitor(&window_);
        QObject::connect(monitor_, &MidiMonitor::clearAsked, monitor_,
                         [this] { ports_->clearMonitor(); });
    }
    if (!monitor_->isVisible())
        monitor_->placeBeside(window_, screenRoom_());
    monitor_->showAll(*ports_);
    monitor_->show();
    monitor_->raise();
    // The keys stay with the run; the monitor is only looked at.
    window_.activateWindow();
}

} // namespace shell
