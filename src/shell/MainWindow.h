#pragma once

// MainWindow: the program's one window. The staff on which the questions
// scroll, the piano picture that answers them, the run's score, time and
// question count, and the buttons. It builds its controls and forwards what
// the player does to the session; it owns the run's timer and the Start /
// Pause / Reset cycle, and creates the program-wide objects on its first
// showing. The settings, the practice history, the computer keyboard, the
// window's scale and the texts it shows each have a file of their own.

#include "app/HistoryBridge.h"
#include "app/Settings.h"
#include "gfx/Image32.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/NotifyTarget.h"
#include "platform/TextLabel.h"
#include "platform/midi/MidiService.h"
#include "shell/ComputerKeyboard.h"
#include "shell/MidiRow.h"
#include "shell/PianoPicture.h"
#include "shell/ProgramObjects.h"
#include "shell/RunTimer.h"
#include "shell/SoundRow.h"

#include <QRect>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace skin {
class SkinManager;
}

namespace shell {

class ImageView;
class InfoWindow;
class NameButtons;
class MidiMonitor;
class MidiPanel;
class PracticePanel;
class PreparingCaption;
class ProgressWindow;
class HistoryNoticeBoxes;
class ScoreNoticeBoxes;
class SoundPanel;
class StatisticsWindow;

// What the window works with besides its own controls. Every reference must
// outlive the window. Tests hand in a fake clock, the Loopback MIDI service
// and recording message boxes; the program hands in the real ones.
struct MainWindowServices {
    platform::Clock& clock;
    platform::midi::MidiInService& midi;
    platform::NotifyTargetFactory& notifyTargets;
    // Null: Qt message boxes over the window.
    platform::MessageBoxes* messages = nullptr;
    // Where keyresources.dat, keyscore.dat and vorlanta.ini are.
    std::filesystem::path workFolder = std::filesystem::current_path();
    // Opens a web address in the desktop's browser and tells whether a
    // browser took it; empty: the desktop services of Qt. Tests record the
    // address instead.
    std::function<bool(const std::string&)> openUrl;
    // Device pixels per logical pixel the staff and the piano are drawn
    // with; 0: the screen's device pixel ratio, rounded up.
    int pictureDensity = 0;
    // The size (of SizeChoices) this start shows the window at, when the
    // program took the remembered one down to fit the screen; 0: the
    // remembered size.
    int sizePercent = 0;
    // The part of the screen a window may take, in the window's logical
    // pixels; empty: the available geometry of the window's screen. Tests
    // hand in a screen of their own.
    std::function<QRect()> screenRoom{};
    // What sounds through what; by default nothing plays out (the tests).
    SoundServices sound{};
};

// The main window's own controls, made by its constructor and owned by Qt
// as its children.
struct MainWindowControls {
    ImageView* staffView = nullptr;
    ImageView* pianoView = nullptr;
    // The row of buttons at the top, and its buttons.
    QFrame* buttonBar = nullptr;
    QPushButton* infoButton = nullptr;
    QPushButton* statisticsButton = nullptr;
    QPushButton* progressButton = nullptr;
    QPushButton* supportButton = nullptr;
    QPushButton* skinButton = nullptr;
    // The run's score in percent, its time, and the question count.
    QFrame* scorePanel = nullptr;
    QLabel* scoreLabel = nullptr;
    QFrame* timePanel = nullptr;
    QLabel* timeLabel = nullptr;
    QFrame* countPanel = nullptr;
    QLabel* questionCountLabel = nullptr;
    QFrame* tipPanel = nullptr;
    QLabel* tipLabel = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* startButton = nullptr;
    // How much of the question's time is left, beside Start.
    QLabel* waitLabel = nullptr;
    QLabel* questionLabel = nullptr;
    QLabel* explanationLabel = nullptr;
    PracticePanel* practicePanel = nullptr;
    // The note exercises' name buttons, over the foot of the practice
    // panel, which those exercises leave empty; hidden for the others.
    NameButtons* nameButtons = nullptr;
    // Why Start is disabled, beside it.
    QLabel* startReasonLabel = nullptr;
    MidiPanel* midiPanel = nullptr;
    // The window's size, applied at the next start (beside the piano).
    QLabel* sizeLabel = nullptr;
    QComboBox* sizeChoice = nullptr;
    // Sound on or off, the volume, the Sound dialog and what is heard
    // through, at the top left.
    SoundPanel* soundPanel = nullptr;
    // Reads the MIDI ports again every second once the session is there.
    QTimer* midiPollTimer = nullptr;
};

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Builds every control and reads the settings. GUI thread.
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The objects the first showing creates: sprite pack, staff, key
    // signature, session, history. Does nothing once they exist. Throws the
    // sprite pack's resources::PackError (nothing is kept then), or what
    // the session's constructor throws. The program calls it before the
    // window is first shown, so that a broken pack never shows a
    // half-built window.
    void createObjects();
    // The Info and Statistics windows, embedded in this one; after
    // createObjects.
    void createEmbeddedWindows();

    // One tick of the run's timer.
    void tick();
    // Practises `choice` (from the command line) without remembering it.
    void practiseForThisStart(const app::PracticeChoice& choice);
    // The player chose another size: remembered, and a restart offered;
    // the window closes for it when the player says so.
    void sizeChosen(int percent);
    // Whether the window closed to start again at a new size.
    bool restartAsked() const { return restartAsked_; }

    const MainWindowControls& controls() const { return controls_; }
    // Null until made: the embedded windows by createEmbeddedWindows, the
    // Progress window and the MIDI monitor when first asked for.
    InfoWindow* infoWindow() const { return infoWindow_; }
    StatisticsWindow* statisticsWindow() const { return statisticsWindow_; }
    ProgressWindow* progressWindow() const { return progressWindow_; }
    MidiMonitor* midiMonitor() const;

    const MainWindowServices& services() const { return services_; }
    platform::MessageBoxes& messages();
    const app::Settings& settings() const { return *settings_; }
    // Empty until createObjects.
    const ProgramObjects& objects() const { return objects_; }
    bool objectsCreated() const { return objectsCreated_; }
    const skin::SkinManager& skinManager() const { return *skinManager_; }
    RunTimer& runTimer() { return runTimer_; }
    const gfx::Image32& staffImage() const { return staffImage_; }
    const gfx::Image32& pianoImage() const { return pianoImage_; }
    // Null until createObjects.
    const PianoPicture* piano() const { return piano_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Takes the keys of the computer keyboard for the window, whichever of
    // its controls has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    // The settings as the controls and the skin show them.
    void applySettings();
    // Creates the program-wide objects unless they exist, then colours the
    // panels and sets the question texts. Runs on every showing.
    void prepareShowing();
    // Saves what is left to save when the window closes.
    void finishClosing();
    // The panels in their own colour, which no skin changes.
    void colourPanels();

    // What the buttons do.
    void showInfo();
    void showStatistics();
    void showProgress();
    void openSupportPage();
    void nextSkin();
    void startOrPause();
    void resetRun();
    // The run has ended by itself.
    void endRun();
    // Between runs everything is enabled but Reset; in a run, only Start
    // (to pause) and Reset.
    void enableIdleControls(bool idle);
    void clearPiano();

    // The Progress window on what the panel shows.
    void showProgressScope();
    // The history was written: an open Progress window shows it.
    void historyWritten();

    // The player chose something else to practise: remembered, and the
    // staff, the texts and Start follow it.
    void practiceChanged(const app::PracticeChoice& choice);
    // The window as the chosen practice wants it between runs.
    void showPractice();
    // Whether the staff can show the chosen clef (an older sprite pack has
    // no single clefs).
    bool clefDrawable() const;
    // Whether the pack draws the range chosen: four ledger lines need the
    // sprites later packs append.
    bool ledgerLinesDrawable() const;
    // The player chose another way of naming notes: remembered, and every
    // name shown follows it.
    void namingChanged(const app::NoteNaming& naming);

    // The mouse on the piano picture, in its logical pixels.
    void pianoPressed(int x, int y);
    void pianoReleased(int x, int y);

    // The computer keyboard: a key of the two piano rows going down or up
    // (auto-repeat already left out), or in the note exercises a letter
    // naming the note and the sign keys before it. Space starts, pauses and
    // resumes; Escape resets. False for a key the window does not use.
    bool computerKeyDown(const KeyStroke& key);
    bool computerKeyUp(const KeyStroke& key);
    // Space, Escape, the piano keys and in the note exercises the letters
    // and sign keys: the window's keys, whichever of its controls has the
    // focus (a field for typed text aside).
    bool takesKey(const KeyStroke& key) const;
    // The chosen exercise asks single notes only, which the letters and the
    // name buttons name (the piano rows play the others).
    bool namesNotes() const;
    // A note named by a name button or a letter key answers the question.
    void nameAnswered(const music::NamedNote& note);
    // The name buttons answer while the run takes answers.
    void followRunForNames();

    // Offers the sizes whose window fits the screen (and the one in use).
    void offerSizes();
    // Moves the window inside the screen's available area.
    void placeOnScreen();
    QRect screenRoom() const;

    MainWindowServices services_;
    std::unique_ptr<platform::MessageBoxes> ownMessages_;
    MainWindowControls controls_;
    InfoWindow* infoWindow_ = nullptr;
    StatisticsWindow* statisticsWindow_ = nullptr;
    ProgressWindow* progressWindow_ = nullptr;
    std::unique_ptr<skin::SkinManager> skinManager_;
    std::unique_ptr<app::Settings> settings_;
    // Outlives the session, whose ports call it.
    std::unique_ptr<MidiRow> midiRow_;
    std::unique_ptr<platform::TextLabel> waitText_;
    // What the score store tells, worded in message boxes; outlives the store.
    std::unique_ptr<ScoreNoticeBoxes> scoreNotices_;
    // Declared before the objects, whose history tells it troubles.
    std::unique_ptr<HistoryNoticeBoxes> historyNotices_;

    // Declared before the objects that draw into them, so they outlive them.
    gfx::Image32 staffImage_;
    gfx::Image32 pianoImage_;
    ProgramObjects objects_;
    std::unique_ptr<PianoPicture> piano_;                // with the objects
    std::unique_ptr<app::HistoryBridge> historyBridge_;  // with the objects
    std::unique_ptr<PreparingCaption> preparingCaption_; // with the objects
    // Listens to the run; goes before it.
    std::unique_ptr<SoundRow> soundRow_;
    bool objectsCreated_ = false;

    bool restartAsked_ = false;
    bool followsScreen_ = false;

    // Declared last, so it stops first: no tick runs on a half-destroyed window.
    RunTimer runTimer_;
};

// The main window with its objects created, ready to show; or, when they
// cannot be created (a missing or broken sprite pack), null after telling
// the user through `messages` what is wrong. Nothing is shown then.
std::unique_ptr<MainWindow> createMainWindow(MainWindowServices services,
                                             platform::MessageBoxes& messages);

} // namespace shell
