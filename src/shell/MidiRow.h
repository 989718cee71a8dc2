#pragma once

// The MIDI row under the piano and the MIDI monitor, kept showing the
// session's MIDI ports: the keyboard chosen (remembered by name), a poll
// for what no notice tells, and the light that blinks on every message.

#include "app/MidiPorts.h"

#include <QRect>

#include <functional>

class QTimer;
class QWidget;

namespace app {
class Settings;
}

namespace shell {

class MidiMonitor;
class MidiPanel;

class MidiRow {
public:
    // `window` owns the monitor and stands beside it; `panel` is the row,
    // `pollTimer` reads the ports again while it runs; `screenRoom` is the
    // part of the screen a window may take. All must outlive the row.
    MidiRow(QWidget& window, MidiPanel& panel, QTimer& pollTimer, app::Settings& settings,
            std::function<QRect()> screenRoom);

    // The session's ports, once they exist: the remembered keyboard, by
    // name, wins wherever it is in the list now; the row and the monitor
    // follow every change and message, and the poll starts. `ports` must
    // outlive the row.
    void attach(app::MidiPorts& ports);

    // The player chose a port or "None": remembered by name, and listened
    // to at once.
    void chosen(const app::MidiChoice& choice);
    // Reads the ports again and shows what came and went.
    void poll();
    // Shows the monitor beside the window, leaving the keys with the window.
    void showMonitor();

    // Null until first shown.
    MidiMonitor* monitor() const { return monitor_; }

private:
    // The row, and an open monitor, show the ports as they are.
    void showPorts();

    QWidget& window_;
    MidiPanel& panel_;
    QTimer& pollTimer_;
    app::Settings& settings_;
    std::function<QRect()> screenRoom_;
    app::MidiPorts* ports_ = nullptr;
    MidiMonitor* monitor_ = nullptr;
};

} // namespace shell
