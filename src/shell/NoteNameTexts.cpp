#include "shell/NoteNameTexts.h"

#include <string>
#include <string_view>

namespace shell {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString noteNameText(const music::SpelledPitch& written, const app::NoteNaming& naming)
{
    return QString::fromStdString(music::noteName(written, naming.style, naming.form()));
}

QString letterButtonText(music::Letter letter, music::NamingStyle style)
{
    // The plain letter's name: B natural is H in German, as its button is.
    return QString::fromStdString(music::noteName({letter, 0, 4}, style));
}

QString namingStyleText(music::NamingStyle style)
{
    return fromView(music::namingStyleLabel(style));
}

} // namespace shell
