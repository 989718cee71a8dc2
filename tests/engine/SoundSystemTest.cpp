// Making the synthesizer ready off the GUI thread, and saying what stands in
// the way. No output is started here: the machine may have no sound card.

#include "app/SoundSystem.h"
#include "TempFolder.h"
#include "sound/SoundFonts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using app::SoundStatus;
using State = SoundStatus::State;

// Fixture that counts the starter's notifications in an atomic, since each SoundSystem here calls
// its notifier from another thread; started() compares that count before and after a start to know
// the start has ended.
class SoundSystemTest : public testsupport::TempFolder {
protected:
    // Starts and waits for the starter to say how it went.
    SoundStatus started(app::SoundSystem& system, const std::string& font,
                        const std::string& output = {})
    {
        // The count is read before start, so a notification left over from an earlier start in the
        // same test is not taken for this one.
        const int before = told;
        system.start(font, output);
        // Polls every 5 ms up to 2000 times, about ten seconds; on timeout the expectation fails,
        // but the status at that moment is still returned.
        for (int i = 0; i < 2000 && told == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GT(told, before) << "the starter never told";
        return system.status();
    }
    std::vector<std::string> distributionFolders() const
    {
        std::vector<std::string> folders;
        for (const fs::path& f : sound::standardSoundFontFolders())
            folders.push_back(f.string());
        return folders;
    }

    std::atomic<int> told{0};
};

TEST_F(SoundSystemTest, SaysWhichSoundFontStandsInTheWay)
{
    // A file too short to be a whole sound font, so it is found by name but cannot load.
    std::ofstream(folder / "broken.sf2") << "RIFF....sfbk and nothing more";
    // The one folder searched is never created, so an empty choice finds no font at all.
    app::SoundSystem nowhere({(folder / "no-fonts").string()}, nullptr, [this] { ++told; });
    SoundStatus status = started(nowhere, "");
    EXPECT_EQ(status.state, State::NoSoundFont);

    // The same system is started a second time, now naming the damaged file, which must be
    // reported by its path.
    status = started(nowhere, (folder / "broken.sf2").string());
    EXPECT_EQ(status.state, State::BadSoundFont);
    EXPECT_EQ(status.soundFont, (folder / "broken.sf2").string());
    EXPECT_FALSE(nowhere.synth().hasSoundFont());
}

TEST_F(SoundSystemTest, AChosenFontThatIsGoneFallsBackToTheDistributionsAndSaysSo)
{
    app::SoundSystem system(distributionFolders(), nullptr, [this] { ++told; });
    // The named file is never created, so the chosen font is missing and a distribution font is
    // used instead.
    const SoundStatus status = started(system, (folder / "gone.sf2").string());
    EXPECT_TRUE(status.chosenMissing);
    EXPECT_TRUE(system.synth().hasSoundFont());
    EXPECT_EQ(status.soundFont, sound::findSoundFont(sound::standardSoundFontFolders())->string());
    // No output may be tried in this session: it says so, and no retry
    // comes of it.
    EXPECT_EQ(status.state, State::NoOutput);
    // The second constructor argument is nullptr here, so even a watch far past any retry time
    // must start nothing new.
    const int before = told;
    system.watch(1'000'000);
    EXPECT_EQ(told, before);
}

TEST_F(SoundSystemTest, AnOutputThatWillNotStartIsSaidAndTriedAgainLater)
{
    // The only output offered names a driver that does not exist, so every start attempt fails and
    // the detail names it.
    app::SoundSystem system(
        distributionFolders(), [] { return std::vector<std::string>{"no-such-driver"}; },
        [this] { ++told; });
    const SoundStatus status = started(system, "");
    EXPECT_EQ(status.state, State::NoOutput);
    EXPECT_NE(status.detail.find("no-such-driver"), std::string::npos) << status.detail;

    int before = told;
    // One millisecond short of RetryMs must not start a retry; the 50 ms sleep gives a wrongly
    // started retry time to notify.
    system.watch(app::SoundSystem::RetryMs - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(told, before) << "not yet";
    // At RetryMs a retry starts, and its notification is awaited the same way started() waits.
    system.watch(app::SoundSystem::RetryMs);
    for (int i = 0; i < 2000 && told == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(told, before + 1);
    EXPECT_EQ(system.status().state, State::NoOutput) << "tried again, and still not there";
}

} // namespace
