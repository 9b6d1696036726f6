// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

namespace farrowick::system {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& cause)
{
    throw OutputFileError("cannot write " + path + ": " + cause);
}

// strerror's text, never "Success" or "Unknown error": a call that failed
// without saying why is taken as an input/output error.
std::string Cause(int error)
{
    return std::strerror(error > 0 ? error : EIO);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` lands in: symbolic links followed, also one
// that names a file not yet there. Relative link texts count from the
// link's own folder.
std::string ResolveLinks(const std::string& path, int& error)
{
    std::string target = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        char text[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), text, sizeof text - 1);
        if (length < 0) {
            error = errno;
            return {};
        }
        const std::string link(text, static_cast<std::size_t>(length));
        target = link.starts_with('/') ? link : FolderOf(target) + "/" + link;
    }
    error = ELOOP;
    return {};
}

std::optional<std::string> NotRegular(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a regular file";
    return "it is not a regular file";
}

struct Target {
    std::string path;                // where the new file goes, links followed
    std::optional<mode_t> keepMode;  // the existing file's permission bits
};

// The target of a write to `path`, or the cause it cannot be written.
std::variant<Target, std::string> Examine(const std::string& path)
{
    if (path.empty())
        return std::string("the name is empty");
    int error = 0;
    Target target{ResolveLinks(path, error), std::nullopt};
    if (error != 0)
        return Cause(error);
    struct stat info {};
    if (::stat(target.path.c_str(), &info) == 0) {
        if (std::optional<std::string> problem = NotRegular(info.st_mode))
            return *problem;
        // The rename would replace a read-only file too; refuse as writing in place would.
        if (::access(target.path.c_str(), W_OK) != 0)
            return Cause(errno);
        target.keepMode = info.st_mode & 07777;
        return target;
    }
    if (errno != ENOENT)
        return Cause(errno);
    const std::string folder = FolderOf(target.path);
    if (::stat(folder.c_str(), &info) != 0)
        return Cause(errno);
    if (!S_ISDIR(info.st_mode))
        return Cause(ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return Cause(errno);
    return target;
}

// Creates a temporary file with a short name in `folder`, so that a target
// name of the longest length the file system allows still has room.
int CreateTemporary(const std::string& folder, std::string& name)
{
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = folder + "/.farrowick-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

// 0 when every byte went out, else the cause; a write that takes nothing
// means the file system is full.
int WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno != 0 ? errno : EIO;
        if (put == 0)
            return ENOSPC;
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

// The rename is durable once the folder itself is on disk.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string Absolute(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
        std::string absolute = resolved;
        std::free(resolved);
        return absolute == "/" ? "/" + name : absolute + "/" + name;
    }
    return path;
}

}  // namespace

void WriteOutputFile(const std::string& path, std::string_view contents)
{
    std::variant<Target, std::string> examined = Examine(path);
    if (const std::string* problem = std::get_if<std::string>(&examined))
        Fail(path, *problem);
    const Target& target = std::get<Target>(examined);
    const std::string folder = FolderOf(target.path);

    std::string temporary;
    const int fd = CreateTemporary(folder, temporary);
    if (fd < 0)
        Fail(path, Cause(errno));
    int error = WriteAll(fd, contents);
    if (error == 0 && target.keepMode && ::fchmod(fd, *target.keepMode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        Fail(path, Cause(error));
    }
    SyncFolder(folder);
}

std::optional<std::string> OutputFileProblem(const std::string& path)
{
    std::variant<Target, std::string> examined = Examine(path);
    if (const std::string* problem = std::get_if<std::string>(&examined))
        return "cannot write " + path + ": " + *problem;
    return std::nullopt;
}

bool SameOutputFile(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    int error = 0;
    const std::string targetA = ResolveLinks(a, error);
    const std::string targetB = ResolveLinks(b, error);
    if (error != 0)
        return a == b;
    return Absolute(targetA) == Absolute(targetB);
}

}  // namespace farrowick::system
