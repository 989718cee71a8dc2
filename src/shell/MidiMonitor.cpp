#include "shell/MidiMonitor.h"

#include "shell/MidiMonitorTexts.h"
#include "shell/WindowFit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

// Lines are shown about once a screen refresh; in a flood (more lines a
// batch than anyone reads) ten times a second, so that laying the text out
// leaves the window its time.
constexpr int BatchMs = 16;
constexpr int FloodBatchMs = 100;
constexpr std::size_t FloodLines = 50;

} // namespace

MidiMonitor::MidiMonitor(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("midiMonitorWindow"));
    setWindowTitle(tr("MIDI monitor"));
    // It is looked at while the keys of the computer keyboard play the run
    // in the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(560, 360);
    auto* layout = new QVBoxLayout(this);
    listening = new QLabel(this);
    listening->setWordWrap(true);
    layout->addWidget(listening);
    lines = new QPlainTextEdit(this);
    lines->setObjectName(QStringLiteral("midiLines"));
    lines->setReadOnly(true);
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines->setMaximumBlockCount(static_cast<int>(app::MidiPorts::MonitorLines));
    lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lines->setPlaceholderText(tr("Play a key: each message shows here as it arrives."));
    layout->addWidget(lines, 1);
    // On a line of its own: a count growing in a flood never widens the
    // window, nor lays the lines out again.
    skipped = new QLabel(this);
    skipped->setObjectName(QStringLiteral("midiSkipped"));
    skipped->setWordWrap(true);
    skipped->hide();
    layout->addWidget(skipped);
    auto* row = new QHBoxLayout;
    realTime = new QCheckBox(tr("Show clock and active sensing"), this);
    row->addWidget(realTime);
    row->addStretch(1);
    clear = new QPushButton(tr("Clear"), this);
    row->addWidget(clear);
    layout->addLayout(row);

    // A message at a time would lay the text out again for every one of
    // thousands a second and leave no time for the window: lines are shown
    // together, about once a screen refresh.
    batch_ = new QTimer(this);
    batch_->setSingleShot(true);
    batch_->setInterval(BatchMs);
    connect(batch_, &QTimer::timeout, this, &MidiMonitor::showWaiting);

    connect(clear, &QPushButton::clicked, this, [this] {
        lines->clear();
        waiting_.clear();
        shown_.clear();
        skipped_ = 0;
        showSkipped();
        emit clearAsked();
    });
    connect(realTime, &QCheckBox::toggled, this, [this] {
        if (ports_ != nullptr)
            showAll(*ports_);
    });
}

void MidiMonitor::showAll(const app::MidiPorts& ports)
{
    ports_ = &ports;
    QString text;
    switch (ports.status()) {
    case app::MidiStatus::Connected:
        text = tr("Listening to %1").arg(QString::fromStdString(ports.statusPort()));
        break;
    case app::MidiStatus::Disconnected:
        text = tr("%1 is disconnected").arg(QString::fromStdString(ports.statusPort()));
        break;
    default:
        text = tr("No keyboard open");
        break;
    }
    if (!ports.virtualPorts().empty()) {
        QStringList drivers;
        for (const std::string& d : ports.virtualPorts())
            drivers << QString::fromStdString(d);
        text += tr("; other programs can play into \"%1\" (%2)")
                    .arg(QString::fromLatin1(app::VirtualPortName), drivers.join(", "));
    }
    listening->setText(text + QStringLiteral("."));
    lines->clear();
    waiting_.clear();
    shown_.clear();
    for (const app::MidiMonitorLine& line : ports.monitor())
        add(line);
    showWaiting();
}

void MidiMonitor::add(const app::MidiMonitorLine& line)
{
    if (line.clockOrSensing() && !realTime->isChecked())
        return;
    // Kept as it came: only the lines shown are written out.
    waiting_.push_back(line);
    if (waiting_.size() > app::MidiPorts::MonitorLines) {
        waiting_.pop_front(); // pushed out before it could be shown
        ++skipped_;
    }
    if (!batch_->isActive())
        batch_->start();
}

void MidiMonitor::showWaiting()
{
    batch_->stop();
    if (!waiting_.empty()) {
        const std::size_t count = waiting_.size();
        for (const app::MidiMonitorLine& line : waiting_)
            shown_.push_back(midiMonitorText(line));
        waiting_.clear();
        while (shown_.size() > app::MidiPorts::MonitorLines)
            shown_.pop_front();
        const bool flood = count > FloodLines;
        if (flood) {
            // Hundreds of lines added to a full box, and as many taken
            // from its top, cost several times writing the text anew.
            const QStringList all(shown_.begin(), shown_.end());
            lines->setPlainText(all.join(QLatin1Char('\n')));
            lines->moveCursor(QTextCursor::End);
        } else {
            const QStringList batch(shown_.end() - static_cast<std::ptrdiff_t>(count),
                                    shown_.end());
            lines->appendPlainText(batch.join(QLatin1Char('\n')));
        }
        batch_->setInterval(flood ? FloodBatchMs : BatchMs);
    }
    showSkipped();
}

void MidiMonitor::showSkipped()
{
    skipped->setVisible(skipped_ > 0);
    if (skipped_ > 0)
        skipped->setText(tr("%1 messages not shown: they came too fast")
                             .arg(QLocale().toString(static_cast<qulonglong>(skipped_))));
}

void MidiMonitor::placeBeside(const QWidget& owner, const QRect& room)
{
    const QMargins frame = frameMarginsOf(*this);
    if (!room.isEmpty())
        resize(size().boundedTo(room.size().shrunkBy(frame)).expandedTo(minimumSizeHint()));
    const QSize frameSize = size().grownBy(frame);
    move(placed_ ? placeInside(room, frameSize, pos())
                 : shell::placeBeside(room, owner.frameGeometry(), frameSize));
    placed_ = true;
}

} // namespace shell
