/*
 * Builds the practice panel's controls at fixed positions and keeps them in step with two values:
 * the practice choice and the note naming. showChoice writes choice_ into every control with
 * showing_ set, so the change signals those writes raise are ignored. A change the player makes
 * calls take, which reads every control into a copy of choice_; only if the copy differs does it
 * store it, show it again and emit changed. arrange enables, shows and places the controls the
 * chosen exercise uses. The naming combo and octave box go through takeNaming and namingChanged
 * instead, apart from the choice.
 */
#include "shell/PracticePanel.h"

#include "notation/ChordItem.h"
#include "notation/IntervalItem.h"
#include "notation/Staff.h"
#include "shell/Controls.h"
#include "shell/NoteNameTexts.h"
#include "shell/PracticeTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>

namespace shell {

namespace {

constexpr int Width = 362;
constexpr int Height = 296;
constexpr int Margin = 8;
constexpr int FieldLeft = 78;
constexpr int ListTop = 122;
// The note names' row at the foot of the panel, and the pace's above it,
// under the lists.
constexpr int NamingTop = Height - Margin - 24;
constexpr int PaceTop = NamingTop - 28;
// With the panel 296 high: NamingTop = 264, PaceTop = 236, and the lists get 236 - 6 - 122 = 108
// pixels, ending six above the pace row.
constexpr int ListHeight = PaceTop - 6 - ListTop;

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Combos run from FieldLeft to the right margin, 362 - 78 - 8 = 276 pixels wide; the rows at the
// foot narrow theirs again with setGeometry.
QComboBox* makeCombo(QWidget* parent, const char* name, int top)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setGeometry(FieldLeft, top, Width - FieldLeft - Margin, 24);
    combo->setFont(uiFont(9));
    return combo;
}

// Row r holds names[r + 1], so entry 0 of the names gets no row; every item starts ticked. ticked
// and showTicked keep the same row-to-bit offset.
QListWidget* makeList(QWidget* parent, const char* name, const auto& names, int count)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setFont(uiFont(9));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    for (int k = 1; k <= count; ++k) {
        auto* item = new QListWidgetItem(text(names[static_cast<std::size_t>(k)]), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    return list;
}

// Row 0 sets bit 1, row 4 bit 5; bit 0 is never set here.
practice::KindFilter ticked(const QListWidget& list)
{
    practice::KindFilter kinds;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->checkState() == Qt::Checked)
            kinds.set(static_cast<std::size_t>(row + 1));
    return kinds;
}

void showTicked(QListWidget& list, const practice::KindFilter& kinds)
{
    for (int row = 0; row < list.count(); ++row)
        list.item(row)->setCheckState(
            kinds.test(static_cast<std::size_t>(row + 1)) ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// build must come first: showChoice writes into the controls it creates.
PracticePanel::PracticePanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("practicePanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    resize(Width, Height);
    build();
    showChoice();
}

void PracticePanel::build()
{
    const QFont font = uiFont(9);
    makeLabel(this, tr("Exercise"), Margin, 12, FieldLeft - Margin, 16, font);
    exercise = makeCombo(this, "exercise", 8);
    // The rows follow app::AllExercises, and take and showChoice convert between row and
    // ExerciseKind by a plain cast, so that list stays in the enum's order.
    for (const practice::ExerciseKind kind : app::AllExercises)
        exercise->addItem(exerciseName(kind));
    makeLabel(this, tr("Key"), Margin, 42, FieldLeft - Margin, 16, font);
    key = makeCombo(this, "key", 38);
    // One empty row per key signature; nameKeys sets their texts, which depend on the exercise.
    for (std::int32_t k = 0; k < notation::SignatureCount; ++k)
        key->addItem(QString()); // named by nameKeys(), for the exercise shown
    makeLabel(this, tr("Staff"), Margin, 72, FieldLeft - Margin, 16, font);
    staff = makeCombo(this, "staff", 68);
    for (int c = 0; c < practice::ClefSettingCount; ++c)
        staff->addItem(staffName(static_cast<practice::ClefSetting>(c)));
    staff->setToolTip(tr("The alto, tenor and octave clefs show one staff, for the note "
                         "exercises and scales"));

    // The list titles and the All/None buttons start at the left margin or at x 0; arrange moves
    // them into place.
    intervalsTitle = makeLabel(this, tr("Intervals"), Margin, 102, 80, 16, font);
    intervals = makeList(this, "intervals", notation::IntervalNames, notation::IntervalKindCount);
    intervalsAll = makeButton(this, tr("All"), 0, 98, 40, 20);
    intervalsNone = makeButton(this, tr("None"), 0, 98, 44, 20);
    chordsTitle = makeLabel(this, tr("Chords"), Margin, 102, 80, 16, font);
    chords = makeList(this, "chords", notation::ChordNames, notation::ChordKindCount);
    chordsAll = makeButton(this, tr("All"), 0, 98, 40, 20);
    chordsNone = makeButton(this, tr("None"), 0, 98, 44, 20);

    // Progression, Length and Range share the row at y 98; arrange shows only those the exercise
    // uses.
    progressionTitle =
        makeLabel(this, tr("Progression"), Margin, 102, FieldLeft - Margin, 16, font);
    progression = makeCombo(this, "progression", 98);
    for (int p = 1; p <= practice::ProgressionCount; ++p)
        progression->addItem(progressionName(p));
    octavesTitle = makeLabel(this, tr("Length"), Margin, 102, FieldLeft - Margin, 16, font);
    octaves = makeCombo(this, "octaves", 98);
    octaves->addItem(tr("One octave"));
    octaves->addItem(tr("Two octaves"));
    rangeTitle = makeLabel(this, tr("Range"), Margin, 102, FieldLeft - Margin, 16, font);
    range = makeCombo(this, "range", 98);
    // Row 0 stands for as far as the chosen staff is drawn and arrange rewrites its text; rows 1
    // to 5 are noteRange 0 to 4.
    range->addItem(tr("Up to 3 ledger lines")); // as far as the staff is drawn
    range->addItem(tr("On the staff"));
    range->addItem(tr("Up to 1 ledger line"));
    range->addItem(tr("Up to 2 ledger lines"));
    range->addItem(tr("Up to 3 ledger lines")); // a single clef's staff, which goes to four
    range->addItem(tr("Up to 4 ledger lines")); // the grand staff, which is drawn to three
    range->setToolTip(tr("How far the notes go above and below the staff; on both staves four "
                         "ledger lines go above the treble staff and below the bass staff"));
    outsideTitle = makeLabel(this, tr("Outside key"), Margin, 132, FieldLeft - Margin, 16, font);
    outside = makeCombo(this, "outside", 128);
    outside->addItem(tr("No notes outside the key"));
    outside->addItem(tr("Some notes outside the key"));
    outside->addItem(tr("Many notes outside the key"));
    outside->setToolTip(tr("Notes with a sharp, flat or natural the key signature does not give: "
                           "none, about one in seven, or one in three"));

    // The pace, its tempo and Steady's choices: a row above the names.
    constexpr int PaceLeft = 58;
    // Pace row: the combo from x 58 to 168, the tempo 6 pixels right at 174, the options button
    // from 256 to the right margin, 98 pixels wide.
    paceTitle = makeLabel(this, tr("Pace"), Margin, PaceTop + 4, PaceLeft - Margin - 2, 16, font);
    pace = makeCombo(this, "pace", PaceTop);
    pace->setGeometry(PaceLeft, PaceTop, 110, 24);
    pace->addItem(tr("Adaptive"));
    pace->addItem(tr("Steady"));
    pace->addItem(tr("Wait for me"));
    pace->setToolTip(tr("Adaptive: faster while you keep up. Steady: a question reaches the blue "
                        "line on every beat of the tempo. Wait for me: the music stops at the "
                        "line until you answer right"));
    paceTitle->setBuddy(pace);
    tempo = new QSpinBox(this);
    tempo->setObjectName(QStringLiteral("tempo"));
    tempo->setFont(font);
    tempo->setRange(practice::MinTempo, practice::MaxTempo);
    tempo->setSuffix(tr(" /min"));
    tempo->setGeometry(PaceLeft + 110 + 6, PaceTop, 76, 24);
    tempo->setToolTip(tr("Questions a minute at the blue line, 10 to 120"));
    paceOptions = new QToolButton(this);
    paceOptions->setObjectName(QStringLiteral("paceOptions"));
    paceOptions->setFont(font);
    paceOptions->setText(tr("Steady…"));
    paceOptions->setPopupMode(QToolButton::InstantPopup);
    constexpr int OptionsLeft = PaceLeft + 110 + 6 + 76 + 6;
    paceOptions->setGeometry(OptionsLeft, PaceTop, Width - Margin - OptionsLeft, 24);
    paceOptions->setToolTip(tr("The choices of a Steady run: count-in, metronome, late answers, "
                               "read ahead"));
    // The actions are checkable and hang on the options button; setToolTipsVisible lets their tips
    // show in the menu.
    auto* menu = new QMenu(paceOptions);
    const auto option = [&](const QString& label, const QString& tip) {
        QAction* a = menu->addAction(label);
        a->setCheckable(true);
        a->setToolTip(tip);
        return a;
    };
    countIn = option(tr("Count-in"), tr("Four clicks before the first question"));
    metronome = option(tr("Metronome"), tr("A click as each question reaches the line"));
    lateIsMiss = option(tr("Late answers count as misses"),
                        tr("A question not answered by its beat at the line is wrong"));
    readAhead = option(tr("Read ahead"),
                       tr("A few times a run the questions ahead are hidden: answer on from "
                          "memory, and Progress shows how far ahead you read"));
    menu->setToolTipsVisible(true);
    paceOptions->setMenu(menu);

    // A row of its own at the foot, narrower in its title than the rows
    // above so that the octave box has room beside the style.
    constexpr int NamesLeft = 58;
    // The octave box starts at 58 + 160 + 8 = 226 and takes the remaining 128 pixels.
    constexpr int NamesWidth = 160;
    noteNamesTitle =
        makeLabel(this, tr("Names"), Margin, NamingTop + 4, NamesLeft - Margin - 2, 16, font);
    noteNames = makeCombo(this, "noteNames", NamingTop);
    noteNames->setGeometry(NamesLeft, NamingTop, NamesWidth, 24);
    // takeNaming and setNoteNaming convert between row and NamingStyle by a plain cast, so these
    // rows keep music::NamingStyles' order.
    for (const music::NamingStyle style : music::NamingStyles)
        noteNames->addItem(namingStyleText(style));
    noteNames->setToolTip(tr("How notes are named: on the name buttons, in the statistics and in "
                             "the progress"));
    octaveNumbers = new QCheckBox(tr("Octave numbers"), this);
    octaveNumbers->setObjectName(QStringLiteral("octaveNumbers"));
    octaveNumbers->setFont(font);
    constexpr int OctavesLeft = NamesLeft + NamesWidth + 8;
    octaveNumbers->setGeometry(OctavesLeft, NamingTop + 2, Width - Margin - OctavesLeft, 20);
    octaveNumbers->setToolTip(tr("Names with their octave, middle C being C4"));
    noteNamesTitle->setBuddy(noteNames);
    // Naming changes never reach take: they go through takeNaming and leave the practice choice
    // untouched.
    const auto onNaming = [this] {
        if (!showing_)
            takeNaming();
    };
    connect(noteNames, &QComboBox::currentIndexChanged, this, onNaming);
    connect(octaveNumbers, &QCheckBox::toggled, this, onNaming);

    // While showChoice sets controls one at a time they disagree with choice_; showing_ keeps
    // those writes from calling take halfway.
    const auto onChange = [this] {
        if (!showing_)
            take();
    };
    // Every control of the choice, hidden ones included, funnels into the one take.
    for (QComboBox* combo : {exercise, key, staff, progression, octaves, range, outside, pace})
        connect(combo, &QComboBox::currentIndexChanged, this, onChange);
    connect(tempo, &QSpinBox::valueChanged, this, onChange);
    for (QAction* a : {countIn, metronome, lateIsMiss, readAhead})
        connect(a, &QAction::toggled, this, onChange);
    for (QListWidget* list : {intervals, chords})
        connect(list, &QListWidget::itemChanged, this, onChange);
    connect(intervalsAll, &QPushButton::clicked, this, [this] { tickAll(intervals, true); });
    connect(intervalsNone, &QPushButton::clicked, this, [this] { tickAll(intervals, false); });
    connect(chordsAll, &QPushButton::clicked, this, [this] { tickAll(chords, true); });
    connect(chordsNone, &QPushButton::clicked, this, [this] { tickAll(chords, false); });
}

// Ticking rows one by one raises itemChanged for each row; with showing_ set those calls are
// ignored, and a single take then reads the whole list.
void PracticePanel::tickAll(QListWidget* list, bool tick)
{
    showing_ = true;
    showTicked(*list, tick ? practice::KindFilter{}.set() : practice::KindFilter{});
    showing_ = false;
    take();
}

// The labels depend on choice_.kind, so they are rewritten whenever the choice is shown.
void PracticePanel::nameKeys()
{
    for (std::int32_t k = 0; k < notation::SignatureCount; ++k)
        key->setItemText(k, keyLabel(k, choice_.kind));
}

void PracticePanel::arrange()
{
    const app::PracticeChoice& c = choice_;
    key->setEnabled(c.usesKey());
    staff->setEnabled(c.usesStaff());

    // One list takes the whole width; mixed runs show both side by side.
    const bool both = c.usesIntervals() && c.usesChords();
    // half = (362 - 24) / 2 = 169: the second column starts at 8 + 169 + 8 = 185, and a list alone
    // spans 346.
    const int half = (Width - 3 * Margin) / 2;
    const auto place = [&](QLabel* title, QListWidget* list, QPushButton* all, QPushButton* none,
                           bool shown, int column) {
        const int left = both ? Margin + column * (half + Margin) : Margin;
        const int width = both ? half : Width - 2 * Margin;
        title->setVisible(shown);
        list->setVisible(shown);
        all->setVisible(shown);
        none->setVisible(shown);
        title->move(left, 102);
        list->setGeometry(left, ListTop, width, ListHeight);
        // None sits at the list's right edge and All 4 pixels left of it: in column 0 beside
        // another list, None at 8 + 169 - 44 = 133 and All at 133 - 40 - 4 = 89.
        none->move(left + width - none->width(), 98);
        all->move(none->x() - all->width() - 4, 98);
    };
    place(intervalsTitle, intervals, intervalsAll, intervalsNone, c.usesIntervals(), 0);
    // A list not used is still placed, only hidden; with both lists the chords take column 1.
    place(chordsTitle, chords, chordsAll, chordsNone, c.usesChords(), 1);
    progressionTitle->setVisible(c.usesProgression());
    progression->setVisible(c.usesProgression());
    octavesTitle->setVisible(c.usesOctaves());
    octaves->setVisible(c.usesOctaves());
    rangeTitle->setVisible(c.usesNoteRange());
    range->setVisible(c.usesNoteRange());
    outsideTitle->setVisible(c.usesNoteRange());
    outside->setVisible(c.usesNoteRange());
    // The first row is as far as the staff is drawn: four ledger lines on a
    // single clef's staff, which offers three apart; three on the grand
    // staff, which offers four apart.
    const bool single = practice::singleClefOf(c.clef).has_value();
    range->setItemText(0, single ? tr("Up to 4 ledger lines") : tr("Up to 3 ledger lines"));
    // The other staff's row is hidden, and disabled so that the arrow keys
    // and the wheel pass over it.
    const auto offer = [&](int row, bool offered) {
        // Each cast is checked, so a view or model of another type leaves that step undone.
        if (auto* rows = qobject_cast<QListView*>(range->view()))
            rows->setRowHidden(row, !offered);
        if (auto* model = qobject_cast<QStandardItemModel*>(range->model()))
            model->item(row)->setEnabled(offered);
    };
    tempo->setEnabled(c.pace.timed());
    paceOptions->setEnabled(c.pace.steady());
    // A single clef offers RangeThreeRow and hides RangeFourRow; the grand staff does the reverse,
    // its three drawn lines being row 0.
    offer(RangeThreeRow, single);
    offer(RangeFourRow, !single);
    // Set last, after the row texts and offers, from the stored noteRange.
    range->setCurrentIndex(rangeRowOf(c));
}

// Maps noteRange n to row n + 1, except the value whose own row the staff hides, which shows as
// row 0: RangeFourRow - 1 on a single clef, RangeThreeRow - 1 on the grand staff.
int PracticePanel::rangeRowOf(const app::PracticeChoice& c)
{
    // The lines the staff is drawn to show as its first row.
    const bool single = practice::singleClefOf(c.clef).has_value();
    if (c.noteRange == (single ? RangeFourRow : RangeThreeRow) - 1)
        return 0;
    return c.noteRange + 1;
}

void PracticePanel::showChoice()
{
    showing_ = true;
    exercise->setCurrentIndex(static_cast<int>(choice_.kind));
    nameKeys();
    // A keyless exercise shows row 0 while choice_.key keeps the stored key for later.
    key->setCurrentIndex(choice_.usesKey() ? choice_.key : 0);
    staff->setCurrentIndex(static_cast<int>(choice_.clef));
    showTicked(*intervals, choice_.intervals);
    showTicked(*chords, choice_.chords);
    // progression and scaleOctaves count from 1, the rows from 0.
    progression->setCurrentIndex(choice_.progression - 1);
    octaves->setCurrentIndex(choice_.scaleOctaves - 1);
    outside->setCurrentIndex(static_cast<int>(choice_.outsideKey));
    pace->setCurrentIndex(static_cast<int>(choice_.pace.pace));
    tempo->setValue(choice_.pace.tempo);
    countIn->setChecked(choice_.pace.countIn);
    metronome->setChecked(choice_.pace.metronome);
    lateIsMiss->setChecked(choice_.pace.lateIsMiss);
    readAhead->setChecked(choice_.pace.readAhead);
    // arrange runs with showing_ still set, since setting the range row raises a change signal.
    arrange();
    showing_ = false;
}

void PracticePanel::setChoice(const app::PracticeChoice& choice)
{
    // Takes the choice as given; no changed signal follows.
    choice_ = choice;
    showChoice();
}

// Stored before the controls change, and with showing_ set, so takeNaming does not run and
// namingChanged is not emitted.
void PracticePanel::setNoteNaming(const app::NoteNaming& naming)
{
    naming_ = naming;
    showing_ = true;
    noteNames->setCurrentIndex(static_cast<int>(naming.style));
    octaveNumbers->setChecked(naming.octaveNumbers);
    showing_ = false;
}

void PracticePanel::takeNaming()
{
    app::NoteNaming n;
    n.style = static_cast<music::NamingStyle>(noteNames->currentIndex());
    n.octaveNumbers = octaveNumbers->isChecked();
    // An unchanged naming, such as the style already shown chosen again, emits nothing.
    if (n == naming_)
        return;
    naming_ = n;
    emit namingChanged(naming_);
}

void PracticePanel::take()
{
    // Starts from choice_, so fields left unread below keep their values.
    app::PracticeChoice c = choice_;
    c.kind = static_cast<practice::ExerciseKind>(exercise->currentIndex());
    // While the key list is disabled (notes in C major) it shows C and the
    // chosen key waits for the next exercise that has one.
    if (choice_.usesKey())
        c.key = key->currentIndex();
    c.clef = static_cast<practice::ClefSetting>(staff->currentIndex());
    c.intervals = ticked(*intervals);
    c.chords = ticked(*chords);
    c.progression = progression->currentIndex() + 1;
    c.scaleOctaves = octaves->currentIndex() + 1;
    // The row is read back only when it differs from the row choice_ shows; otherwise noteRange
    // keeps its stored value, which row 0 cannot give back by subtracting one.
    if (range->currentIndex() != rangeRowOf(choice_))
        c.noteRange = range->currentIndex() - 1;
    c.outsideKey = static_cast<app::OutsideKey>(outside->currentIndex());
    c.pace.pace = static_cast<practice::Pace>(pace->currentIndex());
    c.pace.tempo = tempo->value();
    c.pace.countIn = countIn->isChecked();
    c.pace.metronome = metronome->isChecked();
    c.pace.lateIsMiss = lateIsMiss->isChecked();
    c.pace.readAhead = readAhead->isChecked();
    // An unchanged choice emits nothing.
    if (c == choice_)
        return;
    choice_ = c;
    // showChoice runs before the signal, so the key names and layout already match the new
    // exercise when changed is emitted.
    showChoice();
    emit changed(choice_);
}

} // namespace shell
