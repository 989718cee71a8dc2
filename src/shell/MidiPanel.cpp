/*
 * Builds the fixed-size MIDI row: a port list, an activity light, a status label and a Monitor
 * button. showPorts rebuilds the list from the ports, tagging each entry with what it stands for
 * (EntryRole) and, for ports, the bare port name (PortRole), then selects the entry matching the
 * choice. take turns the player's activation into a chosen signal by those tags rather than by the
 * visible text. blink and showLight drive the light through a single-shot timer, and
 * midiStatusText supplies the status line.
 */
#include "shell/MidiPanel.h"

#include "shell/Controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace shell {

namespace {

constexpr int Width = 532;
constexpr int Height = 36;
// How long the light stays on after a message: long enough to see, short
// enough that a trill blinks.
constexpr int LightMs = 120;

// What a combo entry stands for.
enum Entry { PortEntry = 0, NoneEntry = 1, NothingEntry = 2 };
// The port name is stored apart from the shown text because an entry may carry a suffix such as
// "(disconnected)".
constexpr int EntryRole = Qt::UserRole;
constexpr int PortRole = Qt::UserRole + 1;

QString text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Failed appends the ports' error text; a status outside the enum gives an empty line.
QString midiStatusText(const app::MidiPorts& ports)
{
    switch (ports.status()) {
    case app::MidiStatus::Connected:
        return MidiPanel::tr("Connected");
    case app::MidiStatus::Disconnected:
        return MidiPanel::tr("Disconnected: waiting for it");
    case app::MidiStatus::NoPorts:
        return MidiPanel::tr("Mouse and keys still answer");
    case app::MidiStatus::NotListening:
        return MidiPanel::tr("Not listening to a keyboard");
    case app::MidiStatus::Failed:
        return MidiPanel::tr("Would not open: %1").arg(text(ports.errorText()));
    }
    return {};
}

MidiPanel::MidiPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("midiPanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    resize(Width, Height);
    const QFont font = uiFont(9);
    makeLabel(this, tr("MIDI"), 8, 10, 36, 16, font);
    device = new QComboBox(this);
    device->setObjectName(QStringLiteral("midiDevice"));
    device->setGeometry(44, 6, 200, 24);
    device->setFont(font);
    // A click does not leave the keyboard with the list: a letter typed
    // afterwards (a piano key of the computer keyboard between runs) would
    // choose another port. Tab still reaches it.
    device->setFocusPolicy(Qt::TabFocus);
    device->setToolTip(tr("The keyboard to listen to. Other programs can also play into this "
                          "program's own port, \"%1\".")
                           .arg(QString::fromLatin1(app::VirtualPortName)));
    light = new QLabel(this);
    light->setObjectName(QStringLiteral("midiLight"));
    light->setGeometry(252, 12, 12, 12);
    light->setToolTip(tr("Blinks on every MIDI message but clock and active sensing"));
    status = makeLabel(this, QString(), 272, 10, 168, 16, font);
    status->setObjectName(QStringLiteral("midiStatus"));
    monitor = makeButton(this, tr("Monitor..."), 446, 6, 78, 24);
    monitor->setObjectName(QStringLiteral("midiMonitor"));
    monitor->setToolTip(tr("Lists the MIDI messages as they arrive"));

    lightOff_ = new QTimer(this);
    // Single-shot and restarted by each blink, so a stream of messages keeps the light on and it
    // goes out LightMs after the last one.
    lightOff_->setSingleShot(true);
    lightOff_->setInterval(LightMs);
    connect(lightOff_, &QTimer::timeout, this, [this] { showLight(false); });
    // The light has no style sheet yet, so this first call always applies the off style even
    // though lit_ is already false.
    showLight(false);

    // activated comes from the player's choices, not from setCurrentIndex, so choosing the current
    // entry again still reaches take.
    connect(device, &QComboBox::activated, this, [this](int index) { take(index); });
    connect(monitor, &QPushButton::clicked, this, [this] { emit monitorAsked(); });
}

void MidiPanel::showPorts(const app::MidiPorts& ports)
{
    // Clearing the list while its popup is open would pull the entries from under the player;
    // stale_ lets MidiRow::poll rebuild it on a later tick even when the ports did not change.
    if (device->view()->isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    // Set while the list is refilled so that take ignores any activation raised in between.
    showing_ = true;
    device->clear();
    for (const std::string& port : ports.ports()) {
        device->addItem(text(port));
        device->setItemData(device->count() - 1, PortEntry, EntryRole);
        device->setItemData(device->count() - 1, text(port), PortRole);
    }
    const app::MidiChoice& choice = ports.choice();
    const std::string& about = ports.statusPort();
    const auto listed = [&](const std::string& name) {
        return std::find(ports.ports().begin(), ports.ports().end(), name) != ports.ports().end();
    };
    // The keyboard waited for stays in the list, marked, so the player sees
    // what the program listens for.
    if (ports.status() == app::MidiStatus::Disconnected && !listed(about)) {
        device->addItem(tr("%1 (disconnected)").arg(text(about)));
        device->setItemData(device->count() - 1, PortEntry, EntryRole);
        device->setItemData(device->count() - 1, text(about), PortRole);
    }
    if (ports.status() == app::MidiStatus::NoPorts) {
        device->addItem(tr("No MIDI keyboard found"));
        device->setItemData(device->count() - 1, NothingEntry, EntryRole);
    }
    // "None" is always the last entry, which is why count() - 1 is its index below.
    device->addItem(tr("None"));
    device->setItemData(device->count() - 1, NoneEntry, EntryRole);

    int current = device->count() - 1; // None
    if (choice.kind != app::MidiChoice::Kind::None) {
        // The port the status reports on wins over the chosen name. The search keeps the first
        // match, and the NothingEntry placeholder matches any choice other than None, so with no
        // ports the placeholder is shown selected.
        const QString port = text(!about.empty() ? about : choice.port);
        for (int i = 0; i < device->count(); ++i) {
            const int entry = device->itemData(i, EntryRole).toInt();
            if ((entry == PortEntry && device->itemData(i, PortRole).toString() == port) ||
                entry == NothingEntry) {
                current = i;
                break;
            }
        }
    }
    device->setCurrentIndex(current);

    const QString line = midiStatusText(ports);
    status->setText(line); // elided by the label where it is too long
    QString tip = line;
    // The drivers of the program's own port are added to the tooltip only when there are any.
    if (!ports.virtualPorts().empty()) {
        QStringList drivers;
        for (const std::string& d : ports.virtualPorts())
            drivers << text(d);
        tip += QStringLiteral("\nOther programs can play into \"%1\" (%2).")
                   .arg(QString::fromLatin1(app::VirtualPortName), drivers.join(", "));
    }
    status->setToolTip(tip);
    showing_ = false;
}

void MidiPanel::take(int index)
{
    // A negative index names no entry.
    if (showing_ || index < 0)
        return;
    switch (device->itemData(index, EntryRole).toInt()) {
    case PortEntry:
        emit chosen(
            app::MidiChoice::named(device->itemData(index, PortRole).toString().toStdString()));
        break;
    case NoneEntry:
        emit chosen(app::MidiChoice::none());
        break;
    // The placeholder and any unknown tag emit nothing, so the selection stays where the player
    // put it until the next showPorts.
    default:
        break; // "No MIDI keyboard found" chooses nothing
    }
}

void MidiPanel::blink()
{
    showLight(true);
    lightOff_->start();
}

void MidiPanel::showLight(bool on)
{
    // A style sheet set again costs a restyle; a flood of messages blinks
    // thousands of times a second.
    if (on == lit_ && !light->styleSheet().isEmpty())
        return;
    lit_ = on;
    light->setStyleSheet(on ? QStringLiteral("background: #3ee04a; border: 1px solid #1c7a23; "
                                             "border-radius: 6px;")
                            : QStringLiteral("background: #46604a; border: 1px solid #2a3a2c; "
                                             "border-radius: 6px;"));
}

} // namespace shell
