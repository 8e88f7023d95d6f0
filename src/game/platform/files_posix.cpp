// The files layer on Linux: descriptors relative to the folder, so that what was checked is
// what gets written.
#include "game/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int MaxLinkHops = 8;
constexpr int TempAttempts = 16;
constexpr size_t TempRandomChars = 12;
constexpr const char* TempSuffix = ".tmp";
constexpr char TempAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string ErrorText(int error) { return std::strerror(error); }

// Errors that mean the output could not be written (as opposed to a place refused).
bool IsWriteError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO; }

// What a non-regular file is, for the messages that refuse it.
std::string KindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISLNK(st.st_mode)) return "a symbolic link, which the game never writes through";
    if (S_ISFIFO(st.st_mode)) return "a named pipe, not a regular file";
    if (S_ISSOCK(st.st_mode)) return "a socket, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
    return "not a regular file";
}

// Files of the kernel's own file systems (/proc, /sys and the like) look regular but keep
// nothing written to them as a file would.
bool IsPseudoFile(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case DEBUGFS_MAGIC: case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC: case TRACEFS_MAGIC: case BPF_FS_MAGIC:
        case EFIVARFS_MAGIC: case PSTOREFS_MAGIC:
            return true;
        default:
            return false;
    }
}

constexpr const char* PseudoFileText = "a pseudo-file of the system (like those in /proc), not a file of its own";

struct Descriptor {
    int Fd = -1;
    Descriptor() = default;
    explicit Descriptor(int fd) : Fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (Fd >= 0) ::close(Fd);
    }
    void Reset(int fd) {
        if (Fd >= 0) ::close(Fd);
        Fd = fd;
    }
    // Closes now, for the callers that must know whether the close lost a write.
    int Close() {
        int r = ::close(Fd);
        Fd = -1;
        return r;
    }
};

// "dir/name" split at the last slash; "name" alone lives in ".".
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// A path's folder (opened) and last name, with the links at that name followed by the rule
// of sticky shared folders. `st` is the final entry's status; `exists` false when none.
struct Target {
    Descriptor Folder;
    std::string Name;
    struct stat St {};
    bool Exists = false;
    bool NoFolder = false;  // the folder is not there (or not a folder): no such file either
};

// The rule of sticky shared folders: a link is followed when it is the player's own or its
// folder's owner's.
bool MayFollow(int folderFd, const struct stat& link, std::string& why) {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) {
        why = ErrorText(errno);
        return false;
    }
    if (link.st_uid == ::geteuid() || link.st_uid == folder.st_uid) return true;
    why = "a symbolic link made by someone else; not followed";
    return false;
}

bool ResolveTarget(const std::string& path, Target& t, std::string& why) {
    std::string current = path;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        std::string dir;
        SplitPath(current, dir, t.Name);
        if (t.Name.empty() || t.Name == "." || t.Name == "..") {
            why = "not a file name";
            return false;
        }
        t.Folder.Reset(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (t.Folder.Fd < 0) {
            t.NoFolder = errno == ENOENT || errno == ENOTDIR;
            why = ErrorText(errno);
            return false;
        }
        if (::fstatat(t.Folder.Fd, t.Name.c_str(), &t.St, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                why = ErrorText(errno);
                return false;
            }
            t.Exists = false;
            return true;
        }
        t.Exists = true;
        if (!S_ISLNK(t.St.st_mode)) return true;
        if (!MayFollow(t.Folder.Fd, t.St, why)) return false;
        std::vector<char> link(static_cast<size_t>(t.St.st_size > 0 ? t.St.st_size : 255) + 2);
        ssize_t n = ::readlinkat(t.Folder.Fd, t.Name.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
            why = n < 0 ? ErrorText(errno) : "a symbolic link that changed while read";
            return false;
        }
        std::string to(link.data(), static_cast<size_t>(n));
        current = to.front() == '/' ? to : dir + "/" + to;
    }
    why = ErrorText(ELOOP);
    return false;
}

// Opens a path for reading, without blocking on a pipe nobody writes to yet.
int OpenForReading(const std::string& path, std::string& why, bool& missing) {
    missing = false;
    if (path == "-") {
        int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) why = ErrorText(errno);
        return fd;
    }
    // Only the link at the path itself is checked; the kernel follows it, so that the
    // links of /dev/fd (a shell's <(...)) read as they should.
    std::string dir, name;
    SplitPath(path, dir, name);
    Descriptor folder(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (folder.Fd < 0 || ::fstatat(folder.Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        why = ErrorText(errno);
        return -1;
    }
    if (S_ISLNK(st.st_mode) && !MayFollow(folder.Fd, st, why)) return -1;
    // A socket cannot be opened, and would only be told as "No such device or address".
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISSOCK(target.st_mode)) {
        why = KindOf(target);
        return -1;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        why = ErrorText(errno);
    }
    return fd;
}

bool WriteAll(int fd, std::string_view bytes, std::string& why) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? ErrorText(errno) : ErrorText(ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string RandomTempName(const std::string& name) {
    unsigned char noise[TempRandomChars] = {};
    // Without entropy the name is still made exclusively; it is only guessable.
    (void)::getentropy(noise, sizeof noise);
    std::string temp = name + ".";
    for (unsigned char n : noise) temp += TempAlphabet[n % (sizeof TempAlphabet - 1)];
    return temp + TempSuffix;
}

bool IsTempNameOf(const std::string& entry, const std::string& name) {
    const size_t suffix = std::strlen(TempSuffix);
    if (entry.size() != name.size() + 1 + TempRandomChars + suffix) return false;
    if (entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '.') return false;
    if (entry.compare(entry.size() - suffix, suffix, TempSuffix) != 0) return false;
    for (size_t i = name.size() + 1; i < name.size() + 1 + TempRandomChars; ++i)
        if (!std::strchr(TempAlphabet, entry[i]) || entry[i] == '\0') return false;
    return true;
}

// A new temporary file beside the target, with the target's permissions, held locked until it
// is renamed so that a start-up cleaning stale temporaries leaves it alone. -1 with `error`.
int CreateTemporary(const Target& t, std::string& temp, int& error) {
    int fd = -1;
    error = 0;
    for (int attempt = 0; attempt < TempAttempts && fd < 0; ++attempt) {
        temp = RandomTempName(t.Name);
        fd = ::openat(t.Folder.Fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = errno;
        if (fd < 0 && error != EEXIST) break;
    }
    if (fd < 0) return -1;
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (t.Exists && ::fchmod(fd, t.St.st_mode & 07777) != 0) {
        error = errno;
        ::close(fd);
        ::unlinkat(t.Folder.Fd, temp.c_str(), 0);
        return -1;
    }
    return fd;
}

// Writes the target itself: the fallback where no temporary file can be made.
bool RewriteInPlace(const Target& t, std::string_view bytes, std::string& why) {
    Descriptor fd(::openat(t.Folder.Fd, t.Name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.Fd < 0 || ::fstat(fd.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!WriteAll(fd.Fd, bytes, why) || ::ftruncate(fd.Fd, static_cast<off_t>(bytes.size())) != 0 ||
        ::fsync(fd.Fd) != 0 || fd.Close() != 0) {
        if (why.empty()) why = ErrorText(errno);
        why += "; the file may be damaged";
        return false;
    }
    return true;
}

// Writes one temporary file and renames it over the target. `gone` is set when a
// cleaner took the temporary file away before the rename, so that the caller may try again.
bool ReplaceThroughTemporary(const Target& t, std::string_view bytes, std::string& why, bool& gone) {
    gone = false;
    std::string temp;
    Descriptor fd;
    int createError = 0;
    fd.Fd = CreateTemporary(t, temp, createError);
    if (fd.Fd < 0) {
        why = ErrorText(createError);
        // A read-only folder holding a file the player may write: rewrite that file.
        if (createError != EEXIST && t.Exists) {
            std::string inPlace;
            if (RewriteInPlace(t, bytes, inPlace)) return true;
            if (!inPlace.empty()) why = inPlace;
        }
        return false;
    }
    auto fail = [&](int error) {
        if (why.empty()) why = ErrorText(error);
        ::unlinkat(t.Folder.Fd, temp.c_str(), 0);
        return false;
    };
    why.clear();
    if (!WriteAll(fd.Fd, bytes, why)) return fail(ENOSPC);
    if (::fsync(fd.Fd) != 0) return fail(errno);
    if (::renameat(t.Folder.Fd, temp.c_str(), t.Folder.Fd, t.Name.c_str()) != 0) {
        gone = errno == ENOENT;
        return fail(errno);
    }
    if (fd.Close() != 0) {
        why = ErrorText(errno);
        return false;
    }
    // Make the rename itself durable; the file is in place either way.
    Descriptor folder(::openat(t.Folder.Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd >= 0) ::fsync(folder.Fd);
    return true;
}

// Why the file at a resolved path must not be replaced; empty when it may be.
std::string RefusedTarget(const Target& t) {
    if (!t.Exists) return {};
    if (!S_ISREG(t.St.st_mode)) return KindOf(t.St) + "; left as it is";
    Descriptor fd(::openat(t.Folder.Fd, t.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Fd >= 0 && IsPseudoFile(fd.Fd)) return std::string(PseudoFileText) + "; left as it is";
    return {};
}

bool ReplaceTarget(const Target& t, std::string_view bytes, std::string& why) {
    why = RefusedTarget(t);
    if (!why.empty()) return false;
    bool gone = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (ReplaceThroughTemporary(t, bytes, why, gone)) return true;
        if (!gone) break;
    }
    return false;
}

}  // namespace

ReadStatus ReadWholeFile(const std::string& path, const ReadLimits& limits, std::string& text, std::string& why) {
    text.clear();
    bool missing = false;
    Descriptor fd(OpenForReading(path, why, missing));
    if (fd.Fd < 0) return missing ? ReadStatus::Missing : ReadStatus::Failed;
    struct stat st {};
    if (::fstat(fd.Fd, &st) != 0) {
        why = ErrorText(errno);
        return ReadStatus::Failed;
    }
    const bool pipe = S_ISFIFO(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(pipe && limits.Pipes)) {
        why = KindOf(st);
        return ReadStatus::Failed;
    }
    if (S_ISREG(st.st_mode) && IsPseudoFile(fd.Fd)) {
        why = PseudoFileText;
        return ReadStatus::Failed;
    }
    if (S_ISREG(st.st_mode) && !limits.CutLonger && static_cast<uintmax_t>(st.st_size) > limits.MaxBytes) {
        why = "larger than " + std::to_string(limits.MaxBytes) + " bytes";
        return ReadStatus::Failed;
    }
    // A pipe is read as it comes; opened without blocking, it is read blocking now.
    if (pipe) ::fcntl(fd.Fd, F_SETFL, ::fcntl(fd.Fd, F_GETFL) & ~O_NONBLOCK);
    // One byte beyond the limit tells a file that grew or a pipe that goes on.
    text.resize(limits.MaxBytes + (limits.CutLonger ? 0 : 1));
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::read(fd.Fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = ErrorText(errno);
            text.clear();
            return ReadStatus::Failed;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limits.MaxBytes) {
        why = "larger than " + std::to_string(limits.MaxBytes) + " bytes";
        text.clear();
        return ReadStatus::Failed;
    }
    text.resize(got);
    return ReadStatus::Read;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& why) {
    why.clear();
    Target t;
    return ResolveTarget(path, t, why) && ReplaceTarget(t, bytes, why);
}

bool ReplaceFileInFolder(const std::string& folder, const std::string& relative, std::string_view bytes,
                         std::string& why) {
    why.clear();
    if (!IsPlainRelativePath(relative)) {
        why = "not a plain relative path";
        return false;
    }
    Target t;
    t.Folder.Fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (t.Folder.Fd < 0) {
        why = ErrorText(errno);
        return false;
    }
    // Every folder on the way is opened without following a link.
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        if (slash == start) continue;
        std::string part = relative.substr(start, slash - start);
        int next = ::openat(t.Folder.Fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            why = errno == ENOTDIR || errno == ELOOP ? "\"" + part + "\" is not a folder" : ErrorText(errno);
            return false;
        }
        t.Folder.Reset(next);
    }
    t.Name = relative.substr(start);
    if (t.Name.empty() || t.Name == ".") {
        why = "not a file name";
        return false;
    }
    if (::fstatat(t.Folder.Fd, t.Name.c_str(), &t.St, AT_SYMLINK_NOFOLLOW) == 0) t.Exists = true;
    else if (errno != ENOENT) {
        why = ErrorText(errno);
        return false;
    }
    return ReplaceTarget(t, bytes, why);
}

bool MayFollowLinkAt(const std::string& path, std::string& why) {
    std::string dir, name;
    SplitPath(path, dir, name);
    Descriptor folder(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (folder.Fd < 0 || ::fstatat(folder.Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    return !S_ISLNK(st.st_mode) || MayFollow(folder.Fd, st, why);
}

std::string FirstLinkInFolder(const std::string& folder, const std::string& relative) {
    Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Fd < 0) return {};
    for (size_t end = 0; end != std::string::npos;) {
        end = relative.find('/', end + 1);
        const std::string part = relative.substr(0, end);
        struct stat st {};
        if (::fstatat(dir.Fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
        if (S_ISLNK(st.st_mode)) return part;
    }
    return {};
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
    // By the file itself, so that every alias counts: links, /dev/stdin, /proc/self/fd/0, "-".
    auto statOf = [](const std::string& path, struct stat& st) {
        return path == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st);
    };
    struct stat sa {}, sb {};
    if (statOf(a, sa) == 0 && statOf(b, sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (a == "-" || b == "-") return false;  // a name that is not there yet is no standard input
    // Not there yet: the same folder and the same name.
    std::string da, na, db, nb;
    SplitPath(a, da, na);
    SplitPath(b, db, nb);
    if (na != nb) return false;
    if (::stat(da.c_str(), &sa) != 0 || ::stat(db.c_str(), &sb) != 0) return da == db;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool LockFolderOf(const std::string& path, FolderLock& lock) {
    UnlockFolder(lock);
    std::string dir, name;
    SplitPath(path, dir, name);
    lock.Handle = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.Handle < 0) return false;
    int r;
    do r = ::flock(lock.Handle, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        UnlockFolder(lock);
        return false;
    }
    return true;
}

void UnlockFolder(FolderLock& lock) {
    if (lock.Handle >= 0) ::close(lock.Handle);
    lock.Handle = -1;
}

void RemoveStaleTemporaries(const std::string& path) {
    Target t;
    std::string why;
    if (!ResolveTarget(path, t, why)) return;
    int listing = ::openat(t.Folder.Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (dirent* e = ::readdir(dir)) {
        if (!IsTempNameOf(e->d_name, t.Name)) continue;
        Descriptor fd(::openat(t.Folder.Fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {}, now {};
        if (fd.Fd < 0 || ::fstat(fd.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // A copy still writing holds its lock; and the name must still be this very file.
        if (::flock(fd.Fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(t.Folder.Fd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev)
            continue;
        ::unlinkat(t.Folder.Fd, e->d_name, 0);
    }
    ::closedir(dir);
}

bool ListFolderFiles(const std::string& folder, std::vector<FolderFile>& out, std::string& why) {
    out.clear();
    const int listing = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        why = ErrorText(errno);
        return false;
    }
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        why = ErrorText(errno);
        ::close(listing);
        return false;
    }
    while (dirent* e = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(listing, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back({e->d_name, static_cast<uint64_t>(st.st_size)});
    }
    ::closedir(dir);
    return true;
}

bool RemoveFileInFolder(const std::string& folder, const std::string& name, std::string& why) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        why = "not a plain file name";
        return false;
    }
    Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (dir.Fd < 0 || ::fstatat(dir.Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        why = ErrorText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (::unlinkat(dir.Fd, name.c_str(), 0) != 0) {
        why = ErrorText(errno);
        return false;
    }
    return true;
}

bool OpenOutputFile(OutputFile& f, const std::string& path, std::string& why) {
    f = OutputFile{};
    f.Refused = true;
    Target t;
    if (!ResolveTarget(path, t, why)) return false;
    why = RefusedTarget(t);
    if (!why.empty()) return false;
    RemoveStaleTemporaries(path);
    int error = 0;
    f.Handle = CreateTemporary(t, f.Temporary, error);
    if (f.Handle < 0) {
        why = ErrorText(error);
        f.Refused = !IsWriteError(error);
        return false;
    }
    f.Refused = false;
    f.Folder = t.Folder.Fd;
    t.Folder.Fd = -1;
    f.Name = t.Name;
    return true;
}

bool WriteOutput(OutputFile& f, std::string_view bytes, std::string& why) {
    if (f.Handle < 0 || f.Failed) return false;
    if (WriteAll(f.Handle, bytes, why)) {
        f.Written += bytes.size();
        return true;
    }
    // A part of a write is no use to a reader: the file ends where the last whole one did.
    (void)::ftruncate(f.Handle, static_cast<off_t>(f.Written));
    f.Failed = true;
    return false;
}

bool PlaceOutput(OutputFile& f, std::string& why) {
    if (f.Handle < 0 || f.Failed) return false;
    if (::fsync(f.Handle) != 0) {
        why = ErrorText(errno);
        f.Failed = true;
        return false;
    }
    if (f.Placed) return true;
    if (::renameat(f.Folder, f.Temporary.c_str(), f.Folder, f.Name.c_str()) != 0) {
        why = ErrorText(errno);
        f.Failed = true;
        return false;
    }
    f.Placed = true;
    Descriptor folder(::openat(f.Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd >= 0) ::fsync(folder.Fd);
    return true;
}

bool CloseOutput(OutputFile& f, std::string& why) {
    if (f.Handle < 0) return !f.Failed;
    bool ok = !f.Failed && PlaceOutput(f, why);
    if (::close(f.Handle) != 0 && ok) {
        why = ErrorText(errno);
        ok = false;
    }
    f.Handle = -1;
    if (!f.Placed) ::unlinkat(f.Folder, f.Temporary.c_str(), 0);
    ::close(f.Folder);
    f.Folder = -1;
    f.Failed = !ok;
    return ok;
}
