#pragma once

// The name buttons of the note exercises: a letter button for each of the
// seven letters, captioned in the naming style, and the ♯ ♭ ♮ toggles that
// alter the next letter named, by a button or by a key of the computer
// keyboard. A letter named alone means the note as the key signature
// alters it (F in D major is F sharp).

#include "app/PracticeChoice.h"
#include "music/NoteNames.h"

#include <QFrame>

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;

namespace shell {

// A sign chosen for the next letter named.
enum class NameSign : std::uint8_t { None, Sharp, Flat, Natural };

// The note the letter's button names with `sign` in `style`. Without a
// sign: the letter as the key signature alters it; but German names B
// natural H, so the seventh button, captioned H there, is B natural, and
// with ♭ it is B flat (the German B).
music::NamedNote namedByLetter(music::Letter letter, NameSign sign, music::NamingStyle style);

// Whether every question of a run of `choice` is a single note, which a
// name answers: notes in C or in a key and the weak spots always, the
// scales but on both staves (where each step is written on each staff).
bool asksSingleNotes(const app::PracticeChoice& choice);

class NameButtons : public QFrame {
    Q_OBJECT

public:
    explicit NameButtons(QWidget* parent);

    // Captions the letters in `style`; what they name follows it.
    void setStyle(music::NamingStyle style);
    music::NamingStyle style() const { return style_; }

    // The sign chosen for the next letter, shown pressed.
    NameSign sign() const { return sign_; }
    // Chooses `sign`; choosing the sign already chosen takes it back.
    void toggleSign(NameSign sign);
    void clearSign();

    // C D E F G A B (H in German).
    std::array<QPushButton*, music::LetterCount> letters{};
    QPushButton* sharp = nullptr;
    QPushButton* flat = nullptr;
    QPushButton* natural = nullptr;
    // How to name notes from the computer keyboard.
    QLabel* keysHint = nullptr;

signals:
    // A letter button was clicked: the note it names with the sign chosen.
    // The sign is cleared.
    void named(const music::NamedNote& note);

private:
    void showSign();
    void letterClicked(music::Letter letter);

    music::NamingStyle style_ = music::NamingStyle::English;
    NameSign sign_ = NameSign::None;
};

} // namespace shell
