#include "shell/ComputerKeyboard.h"

#include "shell/PianoPicture.h"

#include <Qt>

#include <array>
#include <vector>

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

void ComputerKeyboard::press(int qtKey, engine::PracticeRun& session, PianoPicture& piano)
{
    if (!session.questionAsked() || held_.contains(qtKey))
        return; // a pause, or no question yet: the key plays nothing
    const int pitch = computerKeyPitch(qtKey);
    held_[qtKey] = pitch;
    piano.showPitch(pitch, true);
    // Judged once as many keys are down as the question has notes: an
    // octave wants two keys of its class.
    const int needed = session.askedNoteCount();
    if (!judged_ && needed > 0 && static_cast<int>(held_.size()) >= needed) {
        judged_ = true;
        std::vector<int> keys;
        for (const auto& [key, held] : held_)
            keys.push_back(held);
        session.answerKeys(keys, practice::AnswerInput::ComputerKeyboard);
    }
}

bool ComputerKeyboard::release(int qtKey, PianoPicture* piano)
{
    const auto held = held_.find(qtKey);
    if (held == held_.end())
        return false;
    if (piano != nullptr)
        piano->showPitch(held->second, false);
    held_.erase(held);
    if (held_.empty())
        judged_ = false;
    return true;
}

} // namespace shell
