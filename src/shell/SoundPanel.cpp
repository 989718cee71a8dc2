/*
 * A small fixed-size frame and a dialog let the user edit the sound settings. SoundPanel holds the
 * on/off box, the volume slider, a button for SoundDialog and a status line; SoundDialog edits the
 * other fields of the same app::SoundChoice. Each keeps its own copy of the choice and emits
 * changed with the whole choice after a user edit. The panel takes a dialog edit into its own
 * widgets, pushes it back to the dialog and emits it once. Both set a showing_ flag while filling
 * widgets from a choice, so those changes do not come back as edits. The free functions turn
 * drivers, instrument programs and statuses into display text.
 */
#include "shell/SoundPanel.h"

#include "shell/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {

namespace {

// The panel's children are placed at fixed positions within this 238 by 74 frame.
constexpr int Width = 238;
constexpr int Height = 74;

QString text(const std::string& s) { return QString::fromStdString(s); }

// Keeps only the last path component, e.g. "/a/b/font.sf2" gives "font.sf2".
QString fileName(const std::string& path) { return QFileInfo(text(path)).fileName(); }

} // namespace

// Known drivers get their display names; any other driver is shown as given.
QString outputName(const std::string& driver)
{
    if (driver == "pulseaudio")
        return SoundPanel::tr("PulseAudio");
    if (driver == "alsa")
        return SoundPanel::tr("ALSA");
    if (driver == "jack")
        return SoundPanel::tr("JACK");
    return text(driver);
}

QString instrumentName(int program)
{
    switch (program) {
    case 0:
        return SoundPanel::tr("Grand piano");
    case 1:
        return SoundPanel::tr("Bright piano");
    case 4:
        return SoundPanel::tr("Electric piano");
    case 6:
        return SoundPanel::tr("Harpsichord");
    case 11:
        return SoundPanel::tr("Vibraphone");
    case 19:
        return SoundPanel::tr("Church organ");
    case 24:
        return SoundPanel::tr("Nylon guitar");
    case 40:
        return SoundPanel::tr("Violin");
    case 73:
        return SoundPanel::tr("Flute");
    default:
        // Program numbers count from zero and the fallback shows them from one: program 52 reads
        // "Instrument 53".
        return SoundPanel::tr("Instrument %1").arg(program + 1);
    }
}

QString soundStatusText(const app::SoundStatus& status)
{
    using State = app::SoundStatus::State;
    switch (status.state) {
    case State::Off:
        return SoundPanel::tr("Sound is off");
    case State::Starting:
        return SoundPanel::tr("Sound: starting…");
    case State::Playing: {
        QString line = SoundPanel::tr("Sound: %1, %2 ms, %3")
                           .arg(outputName(status.output.driver))
                           .arg(status.output.latencyMs(), 0, 'f', 1)
                           .arg(fileName(status.soundFont));
        if (status.chosenMissing)
            line += SoundPanel::tr(" (your soundfont is missing)");
        return line;
    }
    case State::NoSoundFont:
        return SoundPanel::tr(
            "No sound: no soundfont found — install timgm6mb-soundfont or choose a file");
    case State::BadSoundFont:
        return SoundPanel::tr("No sound: %1 cannot be read as a soundfont — choose another file")
            .arg(fileName(status.soundFont));
    case State::NoOutput:
        return SoundPanel::tr("No sound: no sound output would start");
    case State::Stopped:
        return SoundPanel::tr("No sound: the sound output stopped — trying again");
    }
    // Reached only for a state value outside the enumerators; it shows as an empty status.
    return {};
}

SoundPanel::SoundPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("soundPanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    resize(Width, Height);
    const QFont font = uiFont(9);
    on = new QCheckBox(tr("Sound"), this);
    on->setObjectName(QStringLiteral("soundOn"));
    on->setFont(font);
    on->setGeometry(6, 5, 66, 22);
    on->setFocusPolicy(Qt::TabFocus); // a click leaves the keys with the window
    volume = new QSlider(Qt::Horizontal, this);
    volume->setObjectName(QStringLiteral("soundVolume"));
    volume->setRange(0, 100);
    volume->setPageStep(10);
    volume->setGeometry(74, 6, 84, 20);
    volume->setFocusPolicy(Qt::TabFocus);
    volume->setToolTip(tr("Volume"));
    more = makeButton(this, tr("Sound…"), 162, 4, 70, 24);
    more->setObjectName(QStringLiteral("soundMore"));
    more->setFocusPolicy(Qt::TabFocus);
    // The label spans Width - 12 = 226 pixels and wraps, so a long status takes two lines.
    status = makeLabel(this, QString(), 6, 31, Width - 12, 38, font);
    status->setObjectName(QStringLiteral("soundStatus"));
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Both the check box and the slider feed take(), which reads both widgets, so either change
    // emits the whole choice.
    connect(on, &QCheckBox::toggled, this, [this] { take(); });
    connect(volume, &QSlider::valueChanged, this, [this] { take(); });
    connect(more, &QPushButton::clicked, this, [this] { openDialog(); });
}

// showing_ is set around setChecked and setValue, so their toggled and valueChanged signals do not
// emit changed for a choice that came from outside.
void SoundPanel::setChoice(const app::SoundChoice& choice)
{
    choice_ = choice;
    showing_ = true;
    on->setChecked(choice.on);
    volume->setValue(choice.volume);
    // The slider is disabled while the sound is off, here and in take.
    volume->setEnabled(choice.on);
    showing_ = false;
    if (dialog_ != nullptr)
        dialog_->setChoice(choice);
}

// Starts from the stored choice, so the fields only the dialog edits keep their values, and
// overwrites only on and volume.
void SoundPanel::take()
{
    if (showing_)
        return;
    app::SoundChoice choice = choice_;
    choice.on = on->isChecked();
    choice.volume = volume->value();
    volume->setEnabled(choice.on);
    choice_ = choice;
    // The open dialog gets the new choice too, so both show the same values.
    if (dialog_ != nullptr)
        dialog_->setChoice(choice);
    emit changed(choice);
}

void SoundPanel::showStatus(const app::SoundStatus& shown)
{
    // Kept so that a dialog opened later shows the latest status at once.
    status_ = shown;
    status->setText(soundStatusText(shown));
    status->setToolTip(shown.detail.empty() ? QString() : text(shown.detail));
    if (dialog_ != nullptr)
        dialog_->showStatus(shown);
}

void SoundPanel::setMidiOutputs(const std::vector<std::string>& ports)
{
    // Kept for a dialog opened later. The current choice's port is passed along so it stays
    // selected.
    midiOutputs_ = ports;
    if (dialog_ != nullptr)
        dialog_->setMidiOutputs(ports, choice_.midiOut);
}

void SoundPanel::openDialog()
{
    // The dialog is made once, as a child of the window, and reused on each later click.
    if (dialog_ == nullptr) {
        dialog_ = new SoundDialog(window());
        connect(dialog_, &SoundDialog::changed, this, [this](const app::SoundChoice& choice) {
            // setChoice updates the panel's widgets without emitting and sends the choice back to
            // the dialog; the single emit follows.
            setChoice(choice);
            emit changed(choice);
        });
    }
    dialog_->setChoice(choice_);
    dialog_->showStatus(status_);
    // A receiver that answers at once through setMidiOutputs updates midiOutputs_ before the next
    // line fills the dialog from it.
    emit midiOutputsWanted();
    dialog_->setMidiOutputs(midiOutputs_, choice_.midiOut);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

// Every combo box stores its value as item data (a program number, a QuestionSound as an int, a
// driver or port name), which take reads back.
SoundDialog::SoundDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("soundDialog"));
    setWindowTitle(tr("Sound"));
    auto* form = new QFormLayout;
    instrument = new QComboBox(this);
    instrument->setObjectName(QStringLiteral("soundInstrument"));
    for (const int program : app::InstrumentPrograms)
        instrument->addItem(instrumentName(program), program);
    form->addRow(tr("Instrument"), instrument);

    question = new QComboBox(this);
    question->setObjectName(QStringLiteral("soundQuestion"));
    question->addItem(tr("Not heard"), static_cast<int>(app::QuestionSound::Off));
    question->addItem(tr("Its notes together"), static_cast<int>(app::QuestionSound::Together));
    question->addItem(tr("Its notes one after another"),
                      static_cast<int>(app::QuestionSound::OneAfterAnother));
    question->setToolTip(tr("The question sounds when it reaches the pointer"));
    form->addRow(tr("The question"), question);

    wrongCue = new QCheckBox(tr("A short, quiet cue for a wrong answer"), this);
    wrongCue->setObjectName(QStringLiteral("soundWrongCue"));
    form->addRow(QString(), wrongCue);
    midiThrough = new QCheckBox(tr("Sound what the MIDI keyboard plays"), this);
    midiThrough->setObjectName(QStringLiteral("soundMidiThrough"));
    midiThrough->setToolTip(tr("For a keyboard that makes no sound of its own"));
    form->addRow(QString(), midiThrough);

    output = new QComboBox(this);
    output->setObjectName(QStringLiteral("soundOutput"));
    // The empty string stands for automatic output, so an empty choice.output selects this item.
    output->addItem(tr("Automatic"), QString());
    for (const char* driver : app::OutputDrivers)
        output->addItem(outputName(driver), QString::fromLatin1(driver));
    output->setToolTip(
        tr("Automatic tries PulseAudio (PipeWire's too), then ALSA, then a running JACK"));
    form->addRow(tr("Output"), output);

    soundFont = new QLabel(this);
    soundFont->setObjectName(QStringLiteral("soundFontFile"));
    soundFont->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chooseFont = new QPushButton(tr("Choose…"), this);
    chooseFont->setObjectName(QStringLiteral("soundChooseFont"));
    defaultFont = new QPushButton(tr("Default"), this);
    defaultFont->setObjectName(QStringLiteral("soundDefaultFont"));
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(soundFont, 1);
    fontRow->addWidget(chooseFont);
    fontRow->addWidget(defaultFont);
    form->addRow(tr("Soundfont"), fontRow);

    midiOut = new QComboBox(this);
    midiOut->setObjectName(QStringLiteral("soundMidiOut"));
    midiOut->setToolTip(tr("The notes are sent to this MIDI port too, for an instrument that "
                           "should sound them"));
    form->addRow(tr("MIDI output"), midiOut);

    status = new QLabel(this);
    status->setObjectName(QStringLiteral("soundDialogStatus"));
    status->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    // activated fires only on a user's choice, not on setCurrentIndex, whereas toggled fires on
    // setChecked too; showing_ in take covers those calls.
    for (QComboBox* box : {instrument, question, output, midiOut})
        connect(box, &QComboBox::activated, this, [this] { take(); });
    for (QCheckBox* box : {wrongCue, midiThrough})
        connect(box, &QCheckBox::toggled, this, [this] { take(); });
    // The file dialog opens at the current soundfont or a system folder. Cancelling returns an
    // empty name and leaves the choice unchanged.
    connect(chooseFont, &QPushButton::clicked, this, [this] {
        const QString start = choice_.soundFont.empty() ? QStringLiteral("/usr/share/sounds")
                                                        : text(choice_.soundFont);
        const QString file = QFileDialog::getOpenFileName(
            this, tr("Choose a soundfont"), start, tr("Soundfonts (*.sf2 *.sf3 *.SF2 *.SF3)"));
        if (file.isEmpty())
            return;
        choice_.soundFont = file.toStdString();
        showFont();
        // The soundfont lives only in choice_, not in a widget, so it is emitted from here rather
        // than through take.
        emit changed(choice_);
    });
    connect(defaultFont, &QPushButton::clicked, this, [this] {
        // An empty soundfont path means the default one.
        choice_.soundFont.clear();
        showFont();
        emit changed(choice_);
    });
}

void SoundDialog::setChoice(const app::SoundChoice& choice)
{
    choice_ = choice;
    showing_ = true;
    // findData gives -1 for a value not in the list, and max makes that the first item; choice_
    // keeps the unlisted value until the next take.
    instrument->setCurrentIndex(std::max(0, instrument->findData(choice.program)));
    question->setCurrentIndex(std::max(0, question->findData(static_cast<int>(choice.question))));
    wrongCue->setChecked(choice.wrongCue);
    midiThrough->setChecked(choice.midiThrough);
    output->setCurrentIndex(std::max(0, output->findData(text(choice.output))));
    showing_ = false;
    showFont();
}

void SoundDialog::showFont()
{
    soundFont->setText(choice_.soundFont.empty() ? tr("The distribution's (default)")
                                                 : fileName(choice_.soundFont));
    soundFont->setToolTip(text(choice_.soundFont));
    // Default is disabled when the default soundfont is already chosen.
    defaultFont->setEnabled(!choice_.soundFont.empty());
}

void SoundDialog::showStatus(const app::SoundStatus& shown)
{
    status->setText(soundStatusText(shown));
    status->setToolTip(shown.detail.empty() ? QString() : text(shown.detail));
}

void SoundDialog::setMidiOutputs(const std::vector<std::string>& ports, const std::string& chosen)
{
    // clear and addItem move the current index; showing_ keeps any signal from them out of take.
    showing_ = true;
    midiOut->clear();
    midiOut->addItem(tr("None"), QString());
    for (const std::string& port : ports)
        midiOut->addItem(text(port), text(port));
    // A chosen port that is not connected gets its own item marked "not there", so the list does
    // not fall back to None and lose the choice.
    if (!chosen.empty() && midiOut->findData(text(chosen)) < 0)
        midiOut->addItem(tr("%1 (not there)").arg(text(chosen)), text(chosen));
    midiOut->setCurrentIndex(std::max(0, midiOut->findData(text(chosen))));
    showing_ = false;
}

// Reads every widget into choice_. The soundfont stays as it was, since only its buttons change
// it.
void SoundDialog::take()
{
    if (showing_)
        return;
    choice_.program = instrument->currentData().toInt();
    choice_.question = static_cast<app::QuestionSound>(question->currentData().toInt());
    choice_.wrongCue = wrongCue->isChecked();
    choice_.midiThrough = midiThrough->isChecked();
    choice_.output = output->currentData().toString().toStdString();
    choice_.midiOut = midiOut->currentData().toString().toStdString();
    emit changed(choice_);
}

} // namespace shell
