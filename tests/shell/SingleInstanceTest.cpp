// One program per working folder: the real program started twice in the
// same folder, and started again after it was killed.

#include "shell/SingleInstance.h"
#include "ShippedSprites.h"
#include "TempFolder.h"

#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace shell {
namespace {

namespace fs = std::filesystem;

// What a folder holds: every file's bytes and time of last change, by name.
struct FileState {
    std::vector<std::uint8_t> bytes;
    fs::file_time_type changed;
    friend bool operator==(const FileState&, const FileState&) = default;
};
using FolderState = std::map<std::string, FileState>;

class SecondStart : public testsupport::TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        work = folder / "tessaly-notes";
        fs::create_directories(work);
        fs::copy_file(testsupport::dataFolder() / "keyresources.dat", work / "keyresources.dat");
    }
    void TearDown() override
    {
        for (QProcess* p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10'000);
            }
        }
        TempFolder::TearDown();
    }

    // Starts the program in the working folder, as the launcher does, with
    // a data folder of this test's own, on no JACK server of another test.
    void start(QProcess& program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", QString::fromStdString(folder.string()));
        env.insert("JACK_NO_START_SERVER", "1");
        env.insert("JACK_DEFAULT_SERVER", QString::fromStdString(folder.filename().string()));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(work.string()));
        program.start(QStringLiteral(TESSALY_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10'000)) << program.errorString().toStdString();
    }

    // Whether the program in the folder answers on its socket, which it
    // opens once it holds the lock and shows its window.
    bool listening() const
    {
        QLocalSocket socket;
        socket.connectToServer(instanceServerName(work));
        return socket.waitForConnected(100);
    }
    bool upAndListening(QProcess& program)
    {
        return QTest::qWaitFor(
                   [&] { return program.state() == QProcess::NotRunning || listening(); },
                   20'000) &&
               program.state() == QProcess::Running;
    }

    FolderState state() const
    {
        FolderState files;
        for (const fs::directory_entry& e : fs::directory_iterator(work))
            files[e.path().filename().string()] = {readBytes(e.path()), e.last_write_time()};
        return files;
    }

    fs::path work;
    QProcess first;
    QProcess second;
};

TEST_F(SecondStart, BringsTheFirstOnesWindowForwardAndEndsWithoutWritingAFile)
{
    ASSERT_NO_FATAL_FAILURE(start(first));
    ASSERT_TRUE(upAndListening(first)) << first.readAllStandardError().toStdString();
    const FolderState before = state();
    ASSERT_TRUE(before.contains(InstanceLockFileName));

    ASSERT_NO_FATAL_FAILURE(start(second));
    // A second window, or a message box nobody answers, would not end.
    ASSERT_TRUE(second.waitForFinished(20'000)) << "the second start keeps running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardError().indexOf("already running"), -1)
        << "the first one was not reached";
    EXPECT_TRUE(state() == before) << "the second start wrote into the folder";

    QTest::qWait(300);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(listening());

    // Asked to quit, the first one lets go of the folder.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20'000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(fs::exists(work / InstanceLockFileName));
    EXPECT_TRUE(fs::exists(work / "vorlanta.ini")) << "the first one's settings were not written";
}

TEST_F(SecondStart, ALockLeftByAKilledProgramDoesNotKeepTheNextFromStarting)
{
    ASSERT_NO_FATAL_FAILURE(start(first));
    ASSERT_TRUE(upAndListening(first));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10'000));
    ASSERT_TRUE(fs::exists(work / InstanceLockFileName)) << "nothing was left to take over";

    ASSERT_NO_FATAL_FAILURE(start(second));
    ASSERT_TRUE(upAndListening(second)) << "the next start did not take the folder over";
    QTest::qWait(300);
    EXPECT_EQ(second.state(), QProcess::Running);
    const std::vector<std::uint8_t> bytes = readBytes(work / InstanceLockFileName);
    const std::string lock(bytes.begin(), bytes.end());
    EXPECT_EQ(lock.substr(0, lock.find('\n')), std::to_string(second.processId()))
        << "the lock is not the new program's";

    second.terminate();
    ASSERT_TRUE(second.waitForFinished(20'000));
    EXPECT_EQ(second.exitCode(), 0);
}

// The socket belongs to the folder, however its path is written.
TEST(InstanceServerName, IsTheFolders)
{
    const fs::path here = fs::temp_directory_path();
    EXPECT_EQ(instanceServerName(here), instanceServerName(here / "."));
    EXPECT_EQ(instanceServerName(here), instanceServerName(here / "x" / ".."));
    EXPECT_NE(instanceServerName(here), instanceServerName(here / "other"));
}

} // namespace
} // namespace shell
