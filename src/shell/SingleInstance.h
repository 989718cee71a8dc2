#pragma once

// One program per working folder. Two would both open the keyboard and write
// the same scores, settings and history over each other, so a second start
// brings the first one's window to the front and ends without touching a
// file.
//
// The first start holds a lock file in the folder and listens on a local
// socket named after the folder. The lock is taken over from a program that
// died without letting go of it (a crash, kill -9): its process is gone, or
// is another program by now. A later start finds the lock held, asks through
// the socket for the window, and ends.
//
// Threads: GUI thread only.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

namespace shell {

// The lock file, in the working folder.
inline constexpr const char* InstanceLockFileName = "tessaly-notes.lock";

// The folder's lock. Needs no application object.
class InstanceLock {
public:
    // Takes the lock unless a running program holds it. A folder where no
    // lock can be made (read only) is left unguarded: the program says
    // itself what it cannot write there.
    explicit InstanceLock(const std::filesystem::path& folder);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Another program runs in the folder: this one must not start.
    bool heldElsewhere() const { return heldElsewhere_; }
    bool held() const { return file_.isLocked(); }
    // Lets go of the lock, so that a program started now can take it.
    void release() { file_.unlock(); }
    // Who holds it, as "process 1234 on host": for a program that cannot
    // be reached. Empty when the file does not say.
    std::string holder() const;

private:
    QLockFile file_;
    bool heldElsewhere_ = false;
};

// The name of the folder's socket: the same for every start in the folder
// by the same user, whichever way the folder is written.
QString instanceServerName(const std::filesystem::path& folder);

// Listens for later starts in the folder and runs `show` for each. Made
// once the lock is held and the application object exists; a socket left
// behind by a program that died is replaced.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    InstanceServer(const std::filesystem::path& folder, std::function<void()> show);
    bool listening() const { return server_.isListening(); }

private:
    void answer();

    QLocalServer server_;
    std::function<void()> show_;
};

// Asks the program that runs in `folder` to bring its window to the front.
// True once it said it did; false when it could not be reached within
// `timeoutMs` (it may be starting still, so it is tried again until then).
// Needs an application object.
bool askToShowWindow(const std::filesystem::path& folder, int timeoutMs);

// What a second start says when the first one cannot be reached.
std::string alreadyRunningText(const std::filesystem::path& folder, const std::string& holder);

} // namespace shell
