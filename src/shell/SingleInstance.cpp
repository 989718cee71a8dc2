/*
 * Keeps one program per working folder. The first start takes an InstanceLock in the folder. Once
 * it holds the lock, it builds an InstanceServer on a local socket whose name instanceServerName
 * derives from the folder and the user's home. A later start that finds the lock held calls
 * askToShowWindow, which writes a "show" line and waits for a "shown" line back. When that fails,
 * alreadyRunningText gives the message, which names the lock file to delete.
 */
#include "shell/SingleInstance.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace shell {

namespace {

// Both messages travel as lines: each is written, followed by "\n", and compared after trimming.
constexpr char ShowRequest[] = "show";
constexpr char ShownAnswer[] = "shown";
// A peer that connects and says nothing is let go after this long.
constexpr int QuietPeerMs = 5000;

QString qtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

} // namespace

InstanceLock::InstanceLock(const std::filesystem::path& folder)
    : file_(qtPath(folder / InstanceLockFileName))
{
    // A program may run for days: only a holder that is gone makes the lock
    // stale, never the lock's age.
    file_.setStaleLockTime(0);
    // tryLock(0) does not wait. Only LockFailedError marks the lock as held elsewhere; any other
    // error leaves both held() and heldElsewhere() false, so the folder goes unguarded.
    if (!file_.tryLock(0))
        heldElsewhere_ = file_.error() == QLockFile::LockFailedError;
}

std::string InstanceLock::holder() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!file_.getLockInfo(&pid, &host, &program))
        return {};
    // For pid 1234 and host "desk" this gives "process 1234 on desk"; with an empty host it gives
    // "process 1234".
    std::string text = "process " + std::to_string(pid);
    if (!host.isEmpty())
        text += " on " + host.toStdString();
    return text;
}

QString instanceServerName(const std::filesystem::path& folder)
{
    std::error_code error;
    // weakly_canonical resolves "..", "." and symlinks in the part that exists. When it fails, the
    // path is used as given.
    std::filesystem::path path = std::filesystem::weakly_canonical(folder, error);
    if (error)
        path = folder;
    path = path.lexically_normal();
    if (path.has_parent_path() && !path.has_filename())
        path = path.parent_path(); // "/home/me/notes/" is "/home/me/notes"
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(path.string()));
    hash.addData(QByteArrayView("\n"));
    // Two users may each start it in a folder of the same name (/tmp/notes).
    hash.addData(QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toUtf8());
    // Hashes the path, a newline and the home folder, then keeps the first 24 hex digits of the
    // SHA-256, so the name has a fixed length whatever the path.
    return QStringLiteral("tessaly-notes-") + QString::fromLatin1(hash.result().toHex().left(24));
}

InstanceServer::InstanceServer(const std::filesystem::path& folder, std::function<void()> show)
    : show_(std::move(show))
{
    const QString name = instanceServerName(folder);
    // Only the lock's holder gets here: a socket of this name was left by a
    // program that died.
    QLocalServer::removeServer(name);
    // UserAccessOption limits the socket to the same user. If listen fails, listening() reports
    // it.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::answer);
    server_.listen(name);
}

void InstanceServer::answer()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The timer's context is the socket, so the abort never runs on a socket already deleted.
        QTimer::singleShot(QuietPeerMs, socket, [socket] { socket->abort(); });
        const auto read = [this, socket] {
            // Waits for a whole line; a partial line stays buffered until the next readyRead.
            if (!socket->canReadLine())
                return;
            if (socket->readLine().trimmed() == ShowRequest) {
                if (show_)
                    show_();
                socket->write(ShownAnswer);
                socket->write("\n");
                socket->flush();
            }
            // After any full line the peer is disconnected, answered or not, and the disconnected
            // connection deletes the socket.
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, socket, read);
        read(); // what came with the connection
    }
}

bool askToShowWindow(const std::filesystem::path& folder, int timeoutMs)
{
    const QString name = instanceServerName(folder);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.write(ShowRequest);
            socket.write("\n");
            socket.flush();
            // Waits until a line arrives, the deadline passes, or waitForReadyRead fails (peer
            // gone or timed out).
            while (!socket.canReadLine() && !deadline.hasExpired() &&
                   socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            }
            return socket.canReadLine() && socket.readLine().trimmed() == ShownAnswer;
        }
        // Not listening yet: the program is still starting.
        if (deadline.hasExpired())
            return false;
        // Retries every 100 ms until the deadline.
        QThread::msleep(100);
    }
}

std::string alreadyRunningText(const std::filesystem::path& folder, const std::string& holder)
{
    // For example, "/home/me/notes" with holder "process 1234 on desk" becomes "/home/me/notes
    // (process 1234 on desk)".
    const QString place =
        holder.empty()
            ? QString::fromStdString(folder.string())
            : QCoreApplication::translate("shell::SingleInstance", "%1 (%2)")
                  .arg(QString::fromStdString(folder.string()), QString::fromStdString(holder));
    return QCoreApplication::translate(
               "shell::SingleInstance",
               "Tessaly - Notes is already running with the files in %1, and its window could "
               "not be brought to the front. Look for it on another desktop or workspace.\n\nIf "
               "no Tessaly - Notes runs there, delete %2 and start it again.")
        .arg(place, QString::fromStdString((folder / InstanceLockFileName).string()))
        .toStdString();
}

} // namespace shell
