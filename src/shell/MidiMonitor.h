#pragma once

// The MIDI monitor: the last messages that arrived, decoded, newest at the
// bottom, so that a player can tell whether the keyboard, the cable or the
// exercise is at fault.

#include "app/MidiPorts.h"

#include <QWidget>

#include <cstdint>
#include <deque>

class QCheckBox;
class QRect;
class QTimer;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace shell {

class MidiMonitor : public QWidget {
    Q_OBJECT

public:
    explicit MidiMonitor(QWidget* parent);

    // Shows what `ports` kept, and which ports listen.
    void showAll(const app::MidiPorts& ports);
    // Adds one message at the bottom. Messages are shown in batches at the
    // screen's rate (in a flood, ten times a second), at most the newest
    // MonitorLines of them; those a flood pushes out before they are shown
    // are counted in `skipped`.
    void add(const app::MidiMonitorLine& line);
    // Shows what waits now, rather than at the next batch.
    void showWaiting();
    // Messages that came too fast to be shown, since the last Clear.
    std::uint64_t skippedCount() const { return skipped_; }
    // Puts the window, not shown yet, inside `room` (the screen's available
    // area): beside `owner` the first time, where the player left it later.
    // A room too small for it makes it smaller.
    void placeBeside(const QWidget& owner, const QRect& room);

    QLabel* listening = nullptr;
    QLabel* skipped = nullptr;
    QPlainTextEdit* lines = nullptr;
    QCheckBox* realTime = nullptr;
    QPushButton* clear = nullptr;

signals:
    void clearAsked();

private:
    void showSkipped();

    const app::MidiPorts* ports_ = nullptr;
    std::deque<app::MidiMonitorLine> waiting_; // not yet shown, newest last
    std::deque<QString> shown_;                // the lines in the box, newest last
    std::uint64_t skipped_ = 0;
    QTimer* batch_ = nullptr;
    bool placed_ = false;
};

} // namespace shell
