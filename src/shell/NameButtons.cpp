/*
 * Builds the note-naming panel: a row of letter buttons and, below it, three checkable sign
 * buttons beside a typing hint. A sign the player picks stays in sign_, shown by its checked
 * button, until a letter is clicked; the click turns letter, sign and naming style into a note
 * through namedByLetter, clears the sign, then emits named. setStyle relabels the letters and
 * their tooltips for a naming style. No button takes focus, so the computer keyboard keeps typing
 * into the run.
 */
#include "shell/NameButtons.h"

#include "shell/Controls.h"
#include "shell/NoteNameTexts.h"

#include <QLabel>
#include <QPushButton>

namespace shell {

namespace {

constexpr int Width = 346;
// Between the Outside key row and the pace row of the practice panel.
constexpr int Height = 72;
constexpr int Margin = 7;
// Letter button l starts at Margin + l * (ButtonWidth + Gap), so index 6 spans 295 to 339, which
// is Width minus Margin.
constexpr int ButtonWidth = 44;
constexpr int Gap = 4;
constexpr int LettersTop = 19;
constexpr int LetterHeight = 26;
constexpr int SignsTop = LettersTop + LetterHeight + 4;
constexpr int SignHeight = 22;
// The hint right of the three sign buttons.
constexpr int HintLeft = Margin + 3 * (ButtonWidth + Gap) + 6;

const QString Sharp = QStringLiteral("\u266F");
const QString Flat = QStringLiteral("\u266D");
const QString Natural = QStringLiteral("\u266E");

// No sign gives no alteration, which namedByLetter passes on so the note is read as the key
// signature has it.
std::optional<int> alterationOf(NameSign sign)
{
    switch (sign) {
    case NameSign::Sharp:
        return 1;
    case NameSign::Flat:
        return -1;
    case NameSign::Natural:
        return 0;
    case NameSign::None:
        break;
    }
    return std::nullopt;
}

// The letter's key on the computer keyboard, as the README names it.
QChar keyLetter(music::Letter letter)
{
    // Indexed by the letter's enum value, so LetterNames must follow the enum's order.
    return QChar::fromLatin1(music::LetterNames[static_cast<std::size_t>(letter)]);
}

QString letterToolTip(music::Letter letter, music::NamingStyle style)
{
    const QString name = letterButtonText(letter, style);
    // German B gets its own text because, without a sign, it names B natural rather than following
    // the key signature.
    if (style == music::NamingStyle::German && letter == music::Letter::B)
        return NameButtons::tr("H: B natural (the H key). With %1 it is B, B flat (the B key).")
            .arg(Flat);
    const QString key = keyLetter(letter);
    // The two examples are the letter's sharp and flat spellings in the current style, built with
    // alteration 1 and -1.
    return NameButtons::tr("%1 as the key signature has it (the %2 key); Shift+%2 names it %3, "
                           "Ctrl+%2 %4")
        .arg(name, key, noteNameText({letter, 1, 4}, {style, false}),
             noteNameText({letter, -1, 4}, {style, false}));
}

} // namespace

music::NamedNote namedByLetter(music::Letter letter, NameSign sign, music::NamingStyle style)
{
    // An explicit sign always wins, so German B with the flat sign still gives alteration -1.
    std::optional<int> alteration = alterationOf(sign);
    // German H is B natural outright, never as the signature has it.
    if (!alteration && style == music::NamingStyle::German && letter == music::Letter::B)
        alteration = 0;
    return {letter, alteration};
}

bool asksSingleNotes(const app::PracticeChoice& choice)
{
    using practice::ExerciseKind;
    switch (choice.kind) {
    case ExerciseKind::NotesInC:
    case ExerciseKind::NotesInKey:
    case ExerciseKind::WeakSpots:
        return true;
    case ExerciseKind::MajorScales:
    case ExerciseKind::MinorScales:
        // A scale exercise asks for single notes only when it is not set to both clefs; kinds
        // without a case never do.
        return choice.clef != practice::ClefSetting::Both;
    default:
        return false;
    }
}

NameButtons::NameButtons(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("nameButtons"));
    resize(Width, Height);
    const QFont small = uiFont(9);
    makeLabel(this, tr("Name the note"), Margin, 2, 120, 16, uiFont(9, true));
    keysHint = makeLabel(this, tr("or type it: Shift \u266F, Ctrl \u266D"), HintLeft, SignsTop + 3,
                         Width - HintLeft - Margin, 16, small);
    const QFont letterFont = uiFont(11, true);
    for (int l = 0; l < music::LetterCount; ++l) {
        QPushButton* button = makeButton(this, QString(), Margin + l * (ButtonWidth + Gap),
                                         LettersTop, ButtonWidth, LetterHeight, letterFont);
        button->setObjectName(QStringLiteral("nameButton%1").arg(l));
        // The keyboard stays with the run: Space and the letters are its.
        button->setFocusPolicy(Qt::NoFocus);
        const auto letter = static_cast<music::Letter>(l);
        connect(button, &QPushButton::clicked, this, [this, letter] { letterClicked(letter); });
        letters[static_cast<std::size_t>(l)] = button;
    }
    struct SignButton {
        // A reference to the member pointer, so the loop below stores each new button into sharp,
        // flat or natural; the object names set after the loop rely on that.
        QPushButton*& button;
        const QString& caption;
        NameSign sign;
        QString toolTip;
    };
    // The signs are small in a text font: larger, to be told apart.
    const QFont signFont = uiFont(13);
    const std::array<SignButton, 3> signs{{
        {sharp, Sharp, NameSign::Sharp, tr("The next letter sharp (the # or + key)")},
        {flat, Flat, NameSign::Flat, tr("The next letter flat (the - key)")},
        {natural, Natural, NameSign::Natural, tr("The next letter natural (the N key)")},
    }};
    for (std::size_t i = 0; i < signs.size(); ++i) {
        QPushButton* button =
            makeButton(this, signs[i].caption, Margin + static_cast<int>(i) * (ButtonWidth + Gap),
                       SignsTop, ButtonWidth, SignHeight, signFont);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(signs[i].toolTip);
        const NameSign sign = signs[i].sign;
        connect(button, &QPushButton::clicked, this, [this, sign] { toggleSign(sign); });
        signs[i].button = button;
    }
    sharp->setObjectName(QStringLiteral("sharpButton"));
    flat->setObjectName(QStringLiteral("flatButton"));
    natural->setObjectName(QStringLiteral("naturalButton"));
    keysHint->setToolTip(
        tr("The letter keys name the note: alone as the key signature has it, with Shift "
           "sharp, with Ctrl flat; or press #, - or N first. German: H is B natural, B is "
           "B flat."));
    // The letter buttons are made with empty text; this call gives them their captions and
    // tooltips.
    setStyle(style_);
}

void NameButtons::setStyle(music::NamingStyle style)
{
    style_ = style;
    for (int l = 0; l < music::LetterCount; ++l) {
        const auto letter = static_cast<music::Letter>(l);
        QPushButton* button = letters[static_cast<std::size_t>(l)];
        button->setText(letterButtonText(letter, style));
        button->setToolTip(letterToolTip(letter, style));
    }
}

void NameButtons::toggleSign(NameSign sign)
{
    // Pressing the sign already chosen clears it; another sign replaces it.
    sign_ = sign_ == sign ? NameSign::None : sign;
    showSign();
}

void NameButtons::clearSign()
{
    sign_ = NameSign::None;
    showSign();
}

void NameButtons::showSign()
{
    sharp->setChecked(sign_ == NameSign::Sharp);
    flat->setChecked(sign_ == NameSign::Flat);
    natural->setChecked(sign_ == NameSign::Natural);
}

void NameButtons::letterClicked(music::Letter letter)
{
    // The note is built before clearSign, which resets sign_.
    const music::NamedNote note = namedByLetter(letter, sign_, style_);
    clearSign();
    emit named(note);
}

} // namespace shell
