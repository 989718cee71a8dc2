#include "shell/MainWindow.h"

#include "app/HistoryBridge.h"
#include "platform/Files.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtTextLabel.h"
#include "shell/Controls.h"
#include "shell/ErrorTexts.h"
#include "shell/ImageView.h"
#include "shell/InfoWindow.h"
#include "shell/MidiMonitor.h"
#include "shell/MidiPanel.h"
#include "shell/NameButtons.h"
#include "shell/PracticePanel.h"
#include "shell/PracticeTexts.h"
#include "shell/PreparingCaption.h"
#include "shell/ProgramInfo.h"
#include "shell/ProgressWindow.h"
#include "shell/QtBitmap.h"
#include "shell/QuestionTexts.h"
#include "shell/SoundPanel.h"
#include "shell/StatisticsWindow.h"
#include "shell/WindowFit.h"
#include "shell/WindowScale.h"
#include "skin/SkinManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace shell {

namespace {

// The panels' background, red 231, green 233, blue 245.
const QColor PanelColour(231, 233, 245);

QString sizeText(int percent) { return MainWindow::tr("%1 %").arg(percent); }

} // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services))
{
    if (services_.messages == nullptr)
        ownMessages_ = std::make_unique<platform::qt::QtMessageBoxes>(this);
    setAttribute(Qt::WA_StyledBackground);
    buildControls();
    connectControls();
    skinManager_ = std::make_unique<skin::SkinManager>(*this);
    pianoImage_.bitmap() = pianoBitmap();
    controls_.pianoView->setImage(&pianoImage_);
    controls_.staffView->setImage(&staffImage_);
    runTimer_.setOnTimer([this] { tick(); });
    applySettings();
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    runTimer_.setEnabled(false);
    // The views are children, destroyed after the pictures they show.
    controls_.staffView->setImage(nullptr);
    controls_.pianoView->setImage(nullptr);
    soundRow_.reset();
    if (objectsCreated_)
        objects_.run->keyboard().removeListener(*piano_);
    piano_.reset();
}

platform::MessageBoxes& MainWindow::messages()
{
    return services_.messages != nullptr ? *services_.messages : *ownMessages_;
}

void MainWindow::buildControls()
{
    MainWindowControls& c = controls_;
    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    move(198, 123);
    setFixedSize(MainWindowSize);
    setFont(bodyFont());
    QPalette face = palette(); // button-face background
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    c.staffView = new ImageView(this);
    c.staffView->setObjectName(QStringLiteral("staffView"));
    c.staffView->setGeometry(8, 80, 313, 300);
    c.pianoView = new ImageView(this);
    c.pianoView->setObjectName(QStringLiteral("pianoView"));
    c.pianoView->setGeometry(8, 386, 560, 71);

    c.buttonBar = makePanel(this, "buttonBar", 255, 2, 426, 35);
    c.buttonBar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    c.buttonBar->setLineWidth(2);
    c.infoButton = makeButton(c.buttonBar, tr("Info"), 8, 5, 75, 25);
    c.statisticsButton = makeButton(c.buttonBar, tr("Statistics"), 91, 5, 75, 25);
    c.progressButton = makeButton(c.buttonBar, tr("Progress"), 174, 5, 75, 25);
    c.supportButton = makeButton(c.buttonBar, tr("Support"), 257, 5, 75, 25);
    c.skinButton = makeButton(c.buttonBar, tr("Change skin"), 340, 5, 75, 25);

    // The captions the run's counters show until a run sets them.
    const QFont big = uiFont(12, true);
    c.scorePanel = makePanel(this, "scorePanel", 335, 45, 71, 34);
    c.scoreLabel = makeLabel(c.scorePanel, tr("100%"), 12, 7, 46 + 10, 20, big);
    c.timePanel = makePanel(this, "timePanel", 408, 45, 83, 34);
    c.timeLabel = makeLabel(c.timePanel, tr("150 sec."), 5, 6, 69 + 8, 20, big);
    c.countPanel = makePanel(this, "countPanel", 495, 45, 90, 34);
    c.questionCountLabel = makeLabel(c.countPanel, tr("150 / 150"), 5, 7, 76 + 8, 20, big);
    c.tipPanel = makePanel(this, "tipPanel", 1, 488, 575, 31);
    c.tipLabel = makeLabel(
        c.tipPanel, tr("TIP: Say the answers out loud when the question is presented to you. "), 12,
        9, 560, 13, uiFont(9));

    c.resetButton = makeButton(this, tr("Reset"), 1, 525, 43, 25);
    c.startButton = makeButton(this, tr("Start"), 52, 525, 75, 25);
    c.waitLabel = makeLabel(this, tr("00%"), 128, 530, 30, 13, uiFont(9));
    c.questionLabel =
        makeLabel(this, tr("Question"), 159, 529, 700 - 159 - 8, 16, uiFont(11, true));
    c.explanationLabel =
        makeLabel(this, tr("Explanation"), 162, 552, 700 - 162 - 8, 16, uiFont(10, false, true));

    c.practicePanel = new PracticePanel(this);
    c.practicePanel->move(330, 84);
    // Below the Range and Length rows, above the note names' row: the part
    // of the panel the note exercises leave empty.
    c.nameButtons = new NameButtons(this);
    // Under the practice panel's last row of the note exercises (Outside
    // key), over the foot the interval and chord lists fill otherwise.
    c.nameButtons->move(338, 243);
    c.nameButtons->setEnabled(false);
    c.startReasonLabel = makeLabel(this, QString(), 1, 556, 156, 62, uiFont(9));
    c.startReasonLabel->setObjectName(QStringLiteral("startReasonLabel"));
    c.startReasonLabel->setWordWrap(true);
    c.startReasonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    c.soundPanel = new SoundPanel(this);
    c.soundPanel->move(8, 3);
    c.midiPanel = new MidiPanel(this);
    c.midiPanel->move(160, 582);
    // Devices come and go: a keyboard plugged in shows up within a second
    // or two. Listing the ports takes a few milliseconds of the GUI thread.
    c.midiPollTimer = new QTimer(this);
    c.midiPollTimer->setInterval(1000);

    c.sizeLabel = makeLabel(this, tr("Size"), 578, 390, 110, 16, font());
    c.sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    c.sizeChoice = new QComboBox(this);
    c.sizeChoice->setObjectName(QStringLiteral("sizeChoice"));
    c.sizeChoice->setGeometry(578, 410, 110, 26);
    for (const int percent : SizeChoices)
        c.sizeChoice->addItem(sizeText(percent), percent);
    c.sizeChoice->setToolTip(tr("The size of the window, on top of the desktop's scale"));
    c.sizeLabel->setBuddy(c.sizeChoice);

    setTabOrder(c.staffView, c.pianoView);
    setTabOrder(c.pianoView, c.infoButton);
    setTabOrder(c.infoButton, c.statisticsButton);
    setTabOrder(c.statisticsButton, c.progressButton);
    setTabOrder(c.progressButton, c.skinButton);
    setTabOrder(c.skinButton, c.supportButton);
    setTabOrder(c.supportButton, c.resetButton);
    setTabOrder(c.resetButton, c.startButton);

    waitText_ = std::make_unique<platform::qt::QtTextLabel>(*c.waitLabel);
}

void MainWindow::connectControls()
{
    const MainWindowControls& c = controls_;
    connect(c.infoButton, &QPushButton::clicked, this, [this] { showInfo(); });
    connect(c.statisticsButton, &QPushButton::clicked, this, [this] { showStatistics(); });
    connect(c.progressButton, &QPushButton::clicked, this, [this] { showProgress(); });
    connect(c.supportButton, &QPushButton::clicked, this, [this] { openSupportPage(); });
    connect(c.skinButton, &QPushButton::clicked, this, [this] { nextSkin(); });
    connect(c.sizeChoice, &QComboBox::activated, this,
            [this](int index) { sizeChosen(controls_.sizeChoice->itemData(index).toInt()); });
    connect(c.resetButton, &QPushButton::clicked, this, [this] { resetRun(); });
    connect(c.startButton, &QPushButton::clicked, this, [this] { startOrPause(); });
    connect(c.practicePanel, &PracticePanel::changed, this,
            [this](const app::PracticeChoice& choice) { practiceChanged(choice); });
    connect(c.practicePanel, &PracticePanel::namingChanged, this,
            [this](const app::NoteNaming& naming) { namingChanged(naming); });
    connect(c.nameButtons, &NameButtons::named, this,
            [this](const music::NamedNote& note) { nameAnswered(note); });
    connect(c.midiPanel, &MidiPanel::chosen, this,
            [this](const app::MidiChoice& choice) { midiRow_->chosen(choice); });
    connect(c.midiPanel, &MidiPanel::monitorAsked, this, [this] { midiRow_->showMonitor(); });
    connect(c.midiPollTimer, &QTimer::timeout, this, [this] { midiRow_->poll(); });
    connect(c.soundPanel, &SoundPanel::changed, this,
            [this](const app::SoundChoice& choice) { soundRow_->chosen(choice); });
    connect(c.pianoView, &ImageView::mouseDown, this,
            [this](Qt::MouseButton, int x, int y) { pianoPressed(x, y); });
    connect(c.pianoView, &ImageView::mouseUp, this,
            [this](Qt::MouseButton, int x, int y) { pianoReleased(x, y); });
}

void MainWindow::applySettings()
{
    objectsCreated_ = false;
    settings_ = std::make_unique<app::Settings>(services_.workFolder, services_.sizePercent,
                                                skin::SkinCount);
    midiRow_ = std::make_unique<MidiRow>(*this, *controls_.midiPanel, *controls_.midiPollTimer,
                                         *settings_, [this] { return screenRoom(); });
    soundRow_ = std::make_unique<SoundRow>(*controls_.soundPanel, *settings_, services_.sound,
                                           services_.notifyTargets);
    controls_.sizeChoice->setCurrentIndex(controls_.sizeChoice->findData(settings_->sizePercent));
    controls_.practicePanel->setChoice(settings_->practice);
    controls_.practicePanel->setNoteNaming(settings_->noteNaming);
    controls_.nameButtons->setStyle(settings_->noteNaming.style);
    skinManager_->setSkinName(skinManager_->nameOf(settings_->skinIndex));
    skinManager_->setActive(true);
}

void MainWindow::createObjects()
{
    if (objectsCreated_)
        return;
    ProgramObjects made;
    made.keyResources = std::make_unique<resources::SpritePack>(services_.workFolder);
    const gfx::Bitmap32List& sprites = made.keyResources->imgVorlanta;
    // A denser pack that is missing or damaged leaves the 1x pictures, which
    // Qt enlarges: softer, but the window works as before.
    const int wanted =
        services_.pictureDensity > 0 ? services_.pictureDensity : packScaleFor(devicePixelRatioF());
    int density = 1;
    if (wanted > 1) {
        auto dense = std::make_unique<gfx::Bitmap32List>(
            resources::readDensePack(services_.workFolder, wanted, sprites));
        if (dense->count() > 0) {
            made.densePictures = std::move(dense);
            density = wanted;
        }
    }
    const gfx::Bitmap32List& pictures =
        made.densePictures ? *made.densePictures : made.keyResources->imgVorlanta;
    made.staff = std::make_unique<notation::Staff>(staffImage_, sprites, pictures, density,
                                                   services_.clock, 2, 2);
    made.keySignature = std::make_unique<notation::KeySignature>(*made.staff);
    made.keySignature->show(*made.staff, 0);
    made.scores = std::make_unique<app::ScoreKeeper>(services_.workFolder);
    scoreNotices_ = std::make_unique<ScoreNoticeBoxes>(messages());
    made.scores->setNotices(scoreNotices_.get());
    made.scores->setPercentShown([label = controls_.scoreLabel](std::int32_t percent) {
        label->setText(tr("%1%").arg(percent));
    });
    made.run = std::make_unique<engine::PracticeRun>(*made.staff, messages());
    made.run->addListener(*made.scores);
    made.midiPorts = std::make_unique<app::MidiPorts>(services_.midi, services_.notifyTargets);
    made.midiFeed = std::make_unique<app::MidiFeed>(*made.midiPorts, *made.run);
    {
        gfx::UpdateBracket bracket(pianoImage_);
        pianoImage_.bitmap() = pianoBitmap(density);
        pianoImage_.setDensity(density);
    }
    piano_ = std::make_unique<PianoPicture>(pianoImage_, pictures);

    objects_.keyResources = std::move(made.keyResources);
    objects_.densePictures = std::move(made.densePictures);
    objects_.staff = std::move(made.staff);
    objects_.keySignature = std::move(made.keySignature);
    objects_.midiPorts = std::move(made.midiPorts);
    objects_.scores = std::move(made.scores);
    objects_.run = std::move(made.run);
    objects_.midiFeed = std::move(made.midiFeed);
    historyNotices_ = std::make_unique<HistoryNoticeBoxes>(messages());
    objects_.history = std::make_unique<history::HistoryStore>(
        services_.workFolder / history::HistoryFileName, *historyNotices_,
        platform::isoDate(services_.clock.now()));
    historyBridge_ = std::make_unique<app::HistoryBridge>(*objects_.run, *objects_.history);
    preparingCaption_ = std::make_unique<PreparingCaption>(*objects_.run, *waitText_);
    objects_.run->keyboard().addListener(*piano_);
    objectsCreated_ = true;

    midiRow_->attach(*objects_.midiPorts);
    soundRow_->attach(*objects_.run);
}

void MainWindow::createEmbeddedWindows()
{
    infoWindow_ = new InfoWindow(*this, services_.clock);
    statisticsWindow_ = new StatisticsWindow(*this, *objects_.scores);
}

void MainWindow::prepareShowing()
{
    createObjects();
    colourPanels();
    showPractice();
    placeOnScreen();
    offerSizes();
    if (!followsScreen_ && windowHandle() != nullptr) {
        // Moved to another screen, the window offers what fits there.
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { offerSizes(); });
        followsScreen_ = true;
    }
}

void MainWindow::finishClosing()
{
    settings_->rememberSkin();
    soundRow_->close();
    if (objectsCreated_) {
        // A run left by closing the window is abandoned, as by Reset: its
        // scores are not saved, and its answers are not kept either.
        historyBridge_->close();
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // the window coming back from being minimised
    try {
        prepareShowing();
    } catch (const std::exception& e) {
        // The program creates the objects before the first showing; this
        // only happens when a window is shown without that step.
        messages().showMessage(startupErrorText(e, services_.workFolder));
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The player closing the window in the middle of a run is asked first.
    // A close the program makes itself (a logout, Ctrl+C) is not spontaneous
    // and goes through: nobody may be there to answer.
    if (event->spontaneous() && objectsCreated_ &&
        (objects_.run->running() || objects_.run->paused())) {
        const bool ticking = runTimer_.isEnabled();
        runTimer_.setEnabled(false); // the run waits while the question is up
        if (!messages().askYesNoDefaultNo(tr("A run is in progress. Quit anyway?").toStdString())) {
            runTimer_.setEnabled(ticking);
            event->ignore();
            return;
        }
    }
    // Answers the history could not take wait in memory; closing loses them.
    // They are tried once more first. Only a close someone is there for
    // asks: the player's, or the restart they asked for. A run being left
    // is forgotten anyway.
    if ((event->spontaneous() || restartAsked_) && objectsCreated_ &&
        objects_.history->unwritten() > 0 && !objects_.history->flush()) {
        const bool ticking = runTimer_.isEnabled();
        runTimer_.setEnabled(false);
        if (!messages().askYesNoDefaultNo(unwrittenAnswersText(objects_.history->unwritten()))) {
            runTimer_.setEnabled(ticking);
            event->ignore();
            return;
        }
    }
    runTimer_.setEnabled(false);
    finishClosing();
    QWidget::closeEvent(event);
}

void MainWindow::showInfo()
{
    if (infoWindow_ != nullptr)
        infoWindow_->show();
}

void MainWindow::showStatistics()
{
    if (statisticsWindow_ != nullptr)
        statisticsWindow_->show();
}

void MainWindow::showProgress()
{
    if (!objectsCreated_)
        return;
    if (progressWindow_ == nullptr) {
        progressWindow_ = new ProgressWindow(this, *objects_.history, messages(),
                                             [this] { return objects_.run->nowMs(); });
        // The heat map's clefs are the staff's own.
        QImage staff = toQImage(staffImage_.bitmap());
        staff.setDevicePixelRatio(staffImage_.density());
        progressWindow_->heatMap->setClefs(staff);
        progressWindow_->setNoteNaming(settings_->noteNaming);
    }
    showProgressScope();
    progressWindow_->show();
    progressWindow_->raise();
    progressWindow_->activateWindow();
}

void MainWindow::showProgressScope()
{
    // Shows what this session answered too.
    objects_.history->flush();
    const practice::RunSettings run = settings_->practice.runSettings();
    progressWindow_->showScope(std::string(app::exerciseId(run.kind)), run.key,
                               std::string(app::staffId(run.clef)));
}

void MainWindow::historyWritten()
{
    if (progressWindow_ != nullptr && progressWindow_->isVisible())
        progressWindow_->refresh();
}

void MainWindow::openSupportPage()
{
    const std::string address = supportAddress();
    const bool opened = services_.openUrl
                            ? services_.openUrl(address)
                            : QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    // Without a browser the player can still copy the address.
    if (!opened)
        messages().showCopyableMessage(
            tr("No web browser could be opened for the support page. Its address, to copy "
               "into a browser:\n\n%1")
                .arg(QString::fromStdString(address))
                .toStdString());
}

void MainWindow::nextSkin()
{
    const int index = skinManager_->indexOf(skinManager_->skinName());
    settings_->skinIndex = index == skinManager_->count() - 1 ? 0 : index + 1;
    skinManager_->setSkinName(skinManager_->nameOf(settings_->skinIndex));
}

void MainWindow::sizeChosen(int percent)
{
    const int inUse = settings_->sizePercent;
    if (percent == inUse)
        return;
    const auto showInUse = [this, inUse] {
        controls_.sizeChoice->setCurrentIndex(controls_.sizeChoice->findData(inUse));
    };
    // Nothing is written before the player says Yes: No keeps the size the
    // window has, now and at the next start.
    if (!messages().askYesNo(tr("The window takes its new size when Tessaly - Notes starts "
                                "again.\n\nRestart it now? No keeps the size it has.")
                                 .toStdString())) {
        showInUse();
        return;
    }
    const std::string remembered = settings_->rememberedSize();
    try {
        settings_->rememberSize(std::to_string(percent));
    } catch (const std::exception& e) {
        // The choice shows the size the window keeps.
        showInUse();
        messages().showMessage(tr("The new size could not be remembered: %1")
                                   .arg(QString::fromStdString(errorWithReason(e)))
                                   .toStdString());
        return;
    }
    restartAsked_ = true;
    if (close())
        return;
    // The close was refused: the window stays as it is, and so does the file.
    restartAsked_ = false;
    showInUse();
    try {
        settings_->rememberSize(remembered);
    } catch (const std::exception&) {
        // Written a moment ago, so hardly possible; the next start shows the
        // new size then.
    }
}

void MainWindow::enableIdleControls(bool idle)
{
    const MainWindowControls& c = controls_;
    c.sizeChoice->setEnabled(idle);
    c.supportButton->setEnabled(idle);
    c.infoButton->setEnabled(idle);
    c.skinButton->setEnabled(idle);
    c.statisticsButton->setEnabled(idle);
    c.progressButton->setEnabled(idle);
    c.resetButton->setEnabled(!idle);
    c.practicePanel->setEnabled(idle);
}

void MainWindow::clearPiano()
{
    if (piano_)
        piano_->clear();
}

void MainWindow::colourPanels()
{
    const QList<QFrame*> panels = findChildren<QFrame*>();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        QFrame* panel = *it;
        if (qobject_cast<QLabel*>(panel) != nullptr)
            continue; // a label is a frame too, but not a panel
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, PanelColour);
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
    }
}

void MainWindow::startOrPause()
{
    if (!objectsCreated_)
        return;
    const MainWindowControls& c = controls_;
    engine::PracticeRun& run = *objects_.run;
    if (run.running() && !run.paused()) {
        c.startButton->setText(tr("Paused"));
        runTimer_.setEnabled(false);
        run.pause();
        followRunForNames();
        return;
    }
    if (run.paused()) {
        runTimer_.setEnabled(true);
        c.startButton->setText(tr("Playing"));
        run.resume();
        followRunForNames();
        return;
    }

    if (settings_->practice.missingChoice() != app::MissingChoice::None || !clefDrawable() ||
        !ledgerLinesDrawable())
        return; // Start is disabled; a queued click finds nothing to ask
    run.clearStaff();
    enableIdleControls(false);
    c.startButton->setText(tr("Wait..."));
    c.startButton->repaint();
    practice::RunSettings settings = settings_->practice.runSettings();
    if (settings.kind == practice::ExerciseKind::WeakSpots)
        settings.drillPitches = historyBridge_->drillFor(settings);
    // The run's answers reach the file only once it has ended: Reset
    // forgets them, as it forgets its scores (the history bridge hears it).
    run.prepareRun(settings);
    runTimer_.setInterval(static_cast<unsigned>(run.tickInterval()));
    c.startButton->setText(tr("Playing"));
    c.startButton->repaint();
    run.start(services_.clock.now());
    runTimer_.setEnabled(true);
    c.timeLabel->setText(tr("%1 sec.").arg(0));
    followRunForNames();
}

void MainWindow::resetRun()
{
    runTimer_.setEnabled(false);
    if (objectsCreated_) {
        objects_.run->abandonRun();
        historyWritten();
    }
    clearPiano();
    controls_.startButton->setText(tr("Start"));
    enableIdleControls(true);
    controls_.resetButton->setEnabled(false);
    followRunForNames();
    showPractice();
}

void MainWindow::endRun()
{
    runTimer_.setEnabled(false);
    historyWritten();
    clearPiano();
    controls_.startButton->setText(tr("Start"));
    enableIdleControls(true);
    followRunForNames();
}

void MainWindow::tick()
{
    if (!objectsCreated_)
        return;
    engine::PracticeRun& run = *objects_.run;
    bool goesOn = true;
    try {
        goesOn = run.tick(services_.clock.now());
    } catch (const platform::FileError& e) {
        // The last question has left the staff and the run's scores could
        // not be written; they stay in memory and the next tick ends the run.
        messages().showMessage(scoreSaveErrorText(e));
    }
    if (!goesOn) {
        endRun();
        return;
    }
    piano_->followQuestion(run);
    piano_->showStuck(run.stuckKeys());
    runTimer_.setInterval(static_cast<unsigned>(run.tickInterval()));
    controls_.questionCountLabel->setText(
        tr("%1 / %2").arg(run.lastOnStaff()).arg(run.questionCount()));
    controls_.timeLabel->setText(tr("%1 sec.").arg(run.elapsedSeconds()));
}

void MainWindow::practiceChanged(const app::PracticeChoice& choice)
{
    settings_->rememberPractice(choice);
    showPractice();
    // An open Progress window follows the choice, leaving the focus here.
    if (progressWindow_ != nullptr && progressWindow_->isVisible())
        showProgressScope();
}

void MainWindow::namingChanged(const app::NoteNaming& naming)
{
    settings_->rememberNoteNaming(naming);
    controls_.nameButtons->setStyle(naming.style);
    if (progressWindow_ != nullptr)
        progressWindow_->setNoteNaming(naming);
}

void MainWindow::practiseForThisStart(const app::PracticeChoice& choice)
{
    settings_->practice = choice;
    controls_.practicePanel->setChoice(choice);
    showPractice();
}

void MainWindow::showPractice()
{
    const MainWindowControls& c = controls_;
    const app::PracticeChoice& practice = settings_->practice;
    const practice::RunSettings settings = practice.runSettings();
    const QuestionText texts = questionTextOf(practice.kind);
    c.questionLabel->setText(texts.question);
    c.explanationLabel->setText(texts.explanation);
    c.nameButtons->setVisible(asksSingleNotes(practice));
    const app::MissingChoice missing = practice.missingChoice();
    c.startReasonLabel->setText(missingChoiceText(missing));
    if (!objectsCreated_)
        return;
    engine::PracticeRun& run = *objects_.run;
    if (run.running() || run.paused())
        return; // the captions and the staff belong to the run
    // The staff shows the chosen clef before the run starts; an older
    // sprite pack has only the grand staff.
    const std::optional<music::Clef> single = practice::singleClefOf(settings.clef);
    const bool drawable = clefDrawable();
    if (!drawable)
        c.startReasonLabel->setText(tr("The sprite pack has no pictures of this clef."));
    else if (!ledgerLinesDrawable())
        c.startReasonLabel->setText(tr("The sprite pack has no pictures of four ledger lines."));
    c.startButton->setEnabled(missing == app::MissingChoice::None && drawable &&
                              ledgerLinesDrawable());
    objects_.staff->showClef(drawable ? single : std::nullopt);
    objects_.keySignature->show(*objects_.staff, settings.key);
    c.scoreLabel->setText(tr("%1%").arg(0));
    c.timeLabel->setText(tr("%1 sec.").arg(0));
    c.questionCountLabel->setText(tr("%1 / %2").arg(0).arg(practice::questionCountOf(settings)));
}

bool MainWindow::clefDrawable() const
{
    return !practice::singleClefOf(settings_->practice.clef) ||
           (objectsCreated_ && objects_.staff->offersSingleClefs());
}

bool MainWindow::ledgerLinesDrawable() const
{
    // Four ledger lines came with the single clefs' sprites.
    const app::PracticeChoice& c = settings_->practice;
    return !c.usesNoteRange() || c.noteRange != app::PracticeChoice::MaxRangeLedgerLines ||
           (objectsCreated_ && objects_.staff->offersSingleClefs());
}

MidiMonitor* MainWindow::midiMonitor() const { return midiRow_->monitor(); }

QRect MainWindow::screenRoom() const
{
    if (services_.screenRoom)
        return services_.screenRoom();
    const QScreen* shown = screen();
    return shown != nullptr ? shown->availableGeometry() : QRect();
}

void MainWindow::offerSizes()
{
    const int inUse = settings_->sizePercent;
    std::vector<int> sizes = fittingSizes(inUse, screenRoom().size(), frameMarginsOf(*this));
    // The size in use is shown as it is, fitting or not.
    if (std::find(sizes.begin(), sizes.end(), inUse) == sizes.end()) {
        sizes.push_back(inUse);
        std::sort(sizes.begin(), sizes.end());
    }
    QComboBox& choice = *controls_.sizeChoice;
    const QSignalBlocker quiet(choice);
    choice.clear();
    for (const int percent : sizes)
        choice.addItem(sizeText(percent), percent);
    choice.setCurrentIndex(choice.findData(inUse));
}

void MainWindow::placeOnScreen()
{
    // A window's pos() is where its frame begins.
    const QPoint placed = placeInside(screenRoom(), size().grownBy(frameMarginsOf(*this)), pos());
    if (placed != pos())
        move(placed);
}

bool MainWindow::computerKeyDown(const KeyStroke& key)
{
    if (key.qtKey == Qt::Key_Space) {
        if (controls_.startButton->isEnabled())
            startOrPause();
        return true;
    }
    if (key.qtKey == Qt::Key_Escape) {
        if (controls_.resetButton->isEnabled())
            resetRun();
        return true;
    }
    if (!takesKey(key))
        return false;
    if (!namesNotes()) {
        pressPianoLetter(key, *objects_.run);
        return true;
    }
    // The note exercises: a sign key chooses the sign of the next letter
    // (shown on its button), a letter names the note. The piano rows play
    // nothing here.
    NameButtons& names = *controls_.nameButtons;
    if (!names.isEnabled())
        return true; // between runs and in a pause
    if (const NameSign sign = signKeyOf(key.qtKey); sign != NameSign::None) {
        names.toggleSign(sign);
        return true;
    }
    if (const auto named = namedByKey(key, names.sign(), names.style())) {
        names.clearSign();
        nameAnswered(*named);
    }
    return true;
}

bool MainWindow::computerKeyUp(const KeyStroke& key)
{
    if (releasePianoLetter(key, objectsCreated_ ? objects_.run.get() : nullptr))
        return true;
    return takesKey(key);
}

bool MainWindow::takesKey(const KeyStroke& key) const
{
    // The piano keys are the run's whether a run goes on or not: a letter
    // meant for the piano must never choose something in a focused list
    // (the staff, the size). Between runs they play nothing. In the note
    // exercises so are the letters and the sign keys.
    if (key.qtKey == Qt::Key_Space || key.qtKey == Qt::Key_Escape)
        return true;
    if (!objectsCreated_)
        return false;
    if (computerKeyPitch(key) >= 0)
        return true;
    return namesNotes() && (signKeyOf(key.qtKey) != NameSign::None ||
                            namedByKey(key, NameSign::None, controls_.nameButtons->style()));
}

bool MainWindow::namesNotes() const { return asksSingleNotes(settings_->practice); }

void MainWindow::nameAnswered(const music::NamedNote& note)
{
    if (objectsCreated_)
        objects_.run->answerByName(note);
}

void MainWindow::followRunForNames()
{
    NameButtons& names = *controls_.nameButtons;
    const bool answering = objectsCreated_ && objects_.run->running() && !objects_.run->paused();
    if (names.isEnabled() != answering)
        names.clearSign();
    names.setEnabled(answering);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The MIDI monitor is looked at while the run is played: its keys are
    // the run's too, but for its shortcuts (copying lines).
    const auto* key = static_cast<QKeyEvent*>(event);
    const MidiMonitor* monitor = midiRow_->monitor();
    const bool inMonitor = widget != nullptr && monitor != nullptr && widget->window() == monitor;
    if (inMonitor && type == QEvent::KeyPress &&
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return false;
    // Keys typed into a message box, a popup list or the statistics and
    // info windows over this one are theirs.
    if (widget == nullptr || (widget->window() != this && !inMonitor) ||
        QApplication::activePopupWidget() ||
        (statisticsWindow_ != nullptr && statisticsWindow_->isVisible()) ||
        (infoWindow_ != nullptr && infoWindow_->isVisible()))
        return false;
    // A field that takes typed text keeps its letters.
    if (widget->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    const KeyStroke stroke = keyStrokeOf(*key);
    if (key->isAutoRepeat())
        return takesKey(stroke);
    return type == QEvent::KeyPress ? computerKeyDown(stroke) : computerKeyUp(stroke);
}

void MainWindow::pianoPressed(int x, int y)
{
    if (objectsCreated_)
        piano_->press(*objects_.run, x, y);
}

void MainWindow::pianoReleased(int x, int y)
{
    if (objectsCreated_)
        piano_->release(*objects_.run, x, y);
}

std::unique_ptr<MainWindow> createMainWindow(MainWindowServices services,
                                             platform::MessageBoxes& messages)
{
    const std::filesystem::path folder = services.workFolder;
    auto window = std::make_unique<MainWindow>(std::move(services));
    try {
        window->createObjects();
    } catch (const std::exception& e) {
        messages.showMessage(startupErrorText(e, folder));
        return nullptr;
    }
    window->createEmbeddedWindows();
    return window;
}

} // namespace shell
