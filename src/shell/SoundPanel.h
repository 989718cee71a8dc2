#pragma once

// The sound row at the top left of the window: sound on or off, the volume,
// the Sound… button, and what is heard through (or why nothing is); and the
// Sound dialog behind the button, with the rest of the choices. Every change
// is told at once.

#include "app/SoundChoice.h"
#include "app/SoundSystem.h"

#include <QDialog>
#include <QFrame>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace shell {

// The status line's text: the output and its latency while playing, else
// why there is no sound.
QString soundStatusText(const app::SoundStatus& status);
// The output's name as a player knows it ("PulseAudio", "ALSA", "JACK").
QString outputName(const std::string& driver);
// The General MIDI instrument's name, for the programs offered.
QString instrumentName(int program);

class SoundDialog;

class SoundPanel : public QFrame {
    Q_OBJECT

public:
    explicit SoundPanel(QWidget* parent);

    // Shows `choice` without telling anyone.
    void setChoice(const app::SoundChoice& choice);
    const app::SoundChoice& choice() const { return choice_; }
    void showStatus(const app::SoundStatus& status);
    // The MIDI outputs the dialog offers (besides "None" and the one chosen).
    void setMidiOutputs(const std::vector<std::string>& ports);

    // Opens the dialog beside the window; null until first opened.
    void openDialog();
    SoundDialog* dialog() const { return dialog_; }

    QCheckBox* on = nullptr;
    QSlider* volume = nullptr;
    QPushButton* more = nullptr;
    QLabel* status = nullptr;

signals:
    void changed(const app::SoundChoice& choice);
    // The dialog is open and wants the MIDI outputs listed again.
    void midiOutputsWanted();

private:
    void take();

    app::SoundChoice choice_;
    app::SoundStatus status_;
    std::vector<std::string> midiOutputs_;
    SoundDialog* dialog_ = nullptr;
    bool showing_ = false;
};

class SoundDialog : public QDialog {
    Q_OBJECT

public:
    explicit SoundDialog(QWidget* parent);

    void setChoice(const app::SoundChoice& choice);
    void showStatus(const app::SoundStatus& status);
    void setMidiOutputs(const std::vector<std::string>& ports, const std::string& chosen);

    QComboBox* instrument = nullptr;
    QComboBox* question = nullptr;
    QCheckBox* wrongCue = nullptr;
    QCheckBox* midiThrough = nullptr;
    QComboBox* output = nullptr;
    QLabel* soundFont = nullptr;
    QPushButton* chooseFont = nullptr;
    QPushButton* defaultFont = nullptr;
    QComboBox* midiOut = nullptr;
    QLabel* status = nullptr;

signals:
    void changed(const app::SoundChoice& choice);

private:
    void take();
    void showFont();

    app::SoundChoice choice_;
    bool showing_ = false;
};

} // namespace shell
