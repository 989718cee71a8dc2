#include "shell/ComputerKeyboard.h"

#include <Qt>

#include <array>

namespace shell {

int computerKeyPitch(int qtKey)
{
    static constexpr std::array<int, 12> Lower{Qt::Key_Z, Qt::Key_S, Qt::Key_X, Qt::Key_D,
                                               Qt::Key_C, Qt::Key_V, Qt::Key_G, Qt::Key_B,
                                               Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M};
    static constexpr std::array<int, 13> Upper{
        Qt::Key_Q, Qt::Key_2, Qt::Key_W, Qt::Key_3, Qt::Key_E, Qt::Key_R, Qt::Key_5,
        Qt::Key_T, Qt::Key_6, Qt::Key_Y, Qt::Key_7, Qt::Key_U, Qt::Key_I};
    for (std::size_t i = 0; i < Lower.size(); ++i)
        if (Lower[i] == qtKey)
            return 60 + static_cast<int>(i);
    for (std::size_t i = 0; i < Upper.size(); ++i)
        if (Upper[i] == qtKey)
            return 72 + static_cast<int>(i);
    return -1;
}

void pressPianoLetter(int qtKey, engine::PracticeRun& session)
{
    const int pitch = computerKeyPitch(qtKey);
    if (pitch < 0 || !session.questionAsked())
        return; // a pause, or no question yet: the key plays nothing
    session.pressComputerKey(static_cast<std::uint8_t>(pitch));
}

bool releasePianoLetter(int qtKey, engine::PracticeRun* session)
{
    const int pitch = computerKeyPitch(qtKey);
    if (session == nullptr || pitch < 0 || !session->keyboard().held(pitch) ||
        session->keyboard().sourceOf(pitch) != practice::KeySource::ComputerKeyboard)
        return false;
    session->releaseComputerKey(static_cast<std::uint8_t>(pitch));
    return true;
}

} // namespace shell
