/*
 * Replaces a file by writing the new bytes to a sibling temporary file, forcing them out, and only
 * then renaming it over the target. A TemporaryFile guard removes the temporary file on any exit
 * after it was created and before the rename succeeded. The write step is an ofstream on Windows
 * and a raw descriptor with a short-write loop and fsync elsewhere, where the folder is also
 * synced after the rename.
 */
#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <fstream>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

CreateFileError::CreateFileError(const std::filesystem::path& path, std::string reason)
    : FileError("Cannot create file " + path.string(), path, std::move(reason))
{
}

WriteError::WriteError(const std::filesystem::path& path, std::string reason)
    : FileError("Stream write error", path, std::move(reason))
{
}

std::filesystem::path temporaryFor(const std::filesystem::path& path)
{
    std::filesystem::path temp = path;
    // The suffix goes onto the whole name, so stats.dat becomes stats.dat.tmp in the same folder.
    temp += ".tmp";
    return temp;
}

namespace {

// Removes the temporary file, once created, unless the rename took it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path)
        : path_(std::move(path))
    {
    }
    ~TemporaryFile()
    {
        // The error_code overload keeps the destructor from throwing while another exception
        // unwinds.
        if (created_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void created() { created_ = true; }
    void renamed() { created_ = false; }

private:
    std::filesystem::path path_;
    bool created_ = false;
};

#if defined(_WIN32)

void writeAndFlush(TemporaryFile& temp, const std::filesystem::path& target,
                   std::span<const std::uint8_t> bytes)
{
    std::ofstream out(temp.path(), std::ios::binary | std::ios::trunc);
    if (!out)
        throw CreateFileError(target, "");
    // Marked only once the stream opened, so a failed create removes nothing.
    temp.created();
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // Checked once, after the flush; the stream gives no system text, so the reason stays empty.
    if (!out)
        throw WriteError(target, "");
}

#else

std::string errnoText(int error) { return std::strerror(error); }

// Closes the descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

void writeAndFlush(TemporaryFile& temp, const std::filesystem::path& target,
                   std::span<const std::uint8_t> bytes)
{
    Descriptor fd(::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        throw CreateFileError(target, errnoText(errno));
    temp.created();
    std::size_t done = 0;
    // write may take fewer bytes than asked; the loop resumes from done and retries a call a
    // signal interrupted.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError(target, errnoText(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        throw WriteError(target, errnoText(errno));
    // release keeps the destructor from closing the descriptor a second time, while a failing
    // close is still reported.
    if (::close(fd.release()) != 0)
        throw WriteError(target, errnoText(errno));
}

// Makes the rename itself durable.
void syncFolder(const std::filesystem::path& folder)
{
    // A path without a folder part syncs the current directory; failures are ignored because the
    // new file is already in place.
    const Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

#endif

} // namespace

void replaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                 const std::function<void()>& beforeRename)
{
    TemporaryFile temp(temporaryFor(path));
    writeAndFlush(temp, path, bytes);
    // If the hook throws, the guard removes the temporary file and the target stays untouched.
    if (beforeRename)
        beforeRename();
    std::error_code error;
    std::filesystem::rename(temp.path(), path, error);
    if (error)
        throw WriteError(path, error.message());
    // Cleared only after the rename succeeded, so the guard never deletes the file that now holds
    // the new bytes.
    temp.renamed();
#if !defined(_WIN32)
    syncFolder(path.parent_path());
#endif
}

} // namespace platform
