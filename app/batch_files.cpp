// SPDX-License-Identifier: Apache-2.0
// File access for batch mode on POSIX calls, so every failure has its errno reason.
#include "app/batch_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "app/batch_interrupt.h"

namespace morvane {
namespace {

bool g_unnamedTemporaries = true;

std::string Reason(const std::string& path, int error) {
    return "\"" + path + "\": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view data, int& error) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Follows a chain of symbolic links that ends in a name that does not exist yet, so the
// new file is made where the link points. Returns path itself when it is no link.
bool FollowLinks(std::string path, std::string& target, std::string& error) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = path;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
        if (length < 0) {
            error = Reason(path, errno);
            return false;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : DirectoryOf(path) + "/" + next;
    }
    error = Reason(path, ELOOP);
    return false;
}

// An open descriptor that a name leads to: descriptor number of process owner.
struct Descriptor {
    int owner = 0;
    int number = -1;
};

// True when directory, links resolved, is a process's descriptor folder in /proc
// (/proc/<pid>/fd or /proc/<pid>/task/<tid>/fd); owner is then that process.
bool IsDescriptorFolder(const std::string& directory, int& owner) {
    if (NameOf(directory) != "fd")
        return false;
    struct statfs fs {};
    if (::statfs(directory.c_str(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC)
        return false;
    std::string process = DirectoryOf(directory);
    if (NameOf(DirectoryOf(process)) == "task")
        process = DirectoryOf(DirectoryOf(process));
    if (!AllDigits(NameOf(process)))
        return false;
    owner = std::atoi(NameOf(process).c_str());
    return true;
}

// True when path, followed link by link, ends in a link of a descriptor folder of /proc: the
// name of an open descriptor (/dev/stdout, /dev/fd/3, /proc/self/fd/1, or a link to one), which
// resolving whole would turn into the name of whatever that descriptor has open.
bool NamesDescriptor(const std::string& path, Descriptor& found) {
    if (path == "-") {
        found = {static_cast<int>(::getpid()), -1};
        return true;
    }
    std::string resolved; // no trailing slash; empty is the root
    if (!path.starts_with('/')) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            return false;
        resolved = cwd == std::string("/") ? "" : cwd;
    }
    std::deque<std::string> rest;
    auto pushFront = [&rest](const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t slash = std::min(text.find('/', start), text.size());
            parts.push_back(text.substr(start, slash - start));
            start = slash + 1;
        }
        rest.insert(rest.begin(), parts.begin(), parts.end());
    };
    pushFront(path);
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            resolved.erase(std::min(resolved.rfind('/'), resolved.size()));
            continue;
        }
        const std::string next = resolved + "/" + name;
        const bool last = std::all_of(rest.begin(), rest.end(),
                                      [](const std::string& part) { return part.empty(); });
        const std::string directory = resolved.empty() ? "/" : resolved;
        struct stat info {};
        const bool exists = ::lstat(next.c_str(), &info) == 0;
        // A closed descriptor is named too: taking it then fails as a descriptor that is not open.
        if ((!exists || S_ISLNK(info.st_mode)) && last && AllDigits(name) &&
            IsDescriptorFolder(directory, found.owner)) {
            found.number = std::atoi(name.c_str());
            return true;
        }
        if (!exists)
            return false;
        if (!S_ISLNK(info.st_mode)) {
            resolved = next;
            continue;
        }
        if (++links > 40)
            return false;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(next.c_str(), link, sizeof link - 1);
        if (length < 0)
            return false;
        const std::string target(link, static_cast<std::size_t>(length));
        if (target.starts_with('/'))
            resolved.clear();
        pushFront(target);
    }
    return false;
}

bool IsOurs(const Descriptor& descriptor) {
    return descriptor.owner == ::getpid();
}

// A descriptor of this process of our own: the same open file, position and flags.
int Duplicate(int number) {
    return ::fcntl(number, F_DUPFD_CLOEXEC, 3);
}

// Another process's descriptor for writing: the same open file where the system lets us take
// it (pidfd_getfd), else the file opened again, at that descriptor's position or appending as
// it does.
int TakeDescriptor(const Descriptor& descriptor, const std::string& link) {
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, descriptor.owner, 0));
    if (process >= 0) {
        const int taken =
            static_cast<int>(::syscall(SYS_pidfd_getfd, process, descriptor.number, 0));
        ::close(process);
        if (taken >= 0) {
            ::fcntl(taken, F_SETFD, FD_CLOEXEC);
            return taken;
        }
    }
    const int fd = ::open(link.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const std::string info = "/proc/" + std::to_string(descriptor.owner) + "/fdinfo/" +
                             std::to_string(descriptor.number);
    if (std::FILE* file = std::fopen(info.c_str(), "re")) {
        unsigned long long position = 0;
        unsigned flags = 0;
        if (std::fscanf(file, "pos: %llu flags: %o", &position, &flags) == 2) {
            if (flags & O_APPEND)
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
            else
                ::lseek(fd, static_cast<off_t>(position), SEEK_SET);
        }
        std::fclose(file);
    }
    return fd;
}

bool MayWrite(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// Where a temporary copy of a descriptor's file goes: beside the file when it has a name.
std::string FolderForCopyOf(int fd) {
    char link[PATH_MAX];
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (length > 0 && link[0] == '/') {
        const std::string path(link, static_cast<std::size_t>(length));
        if (!path.ends_with(" (deleted)"))
            return DirectoryOf(path);
    }
    const char* temp = std::getenv("TMPDIR");
    return temp != nullptr && *temp == '/' ? temp : "/tmp";
}

// A short random name in directory, ".morvane-" and six letters: it fits beside a name of any
// length.
std::string RandomName(const std::string& directory) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    std::string name = directory + "/.morvane-";
    for (unsigned char b : bytes)
        name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

bool IsAcl(const char* name) {
    return std::strcmp(name, "system.posix_acl_access") == 0 ||
           std::strcmp(name, "system.posix_acl_default") == 0;
}

// Copies the extended attributes of the file at path, ACLs among them, to fd. Attributes the
// process may not set (trusted.*, security.*) are left out; an ACL that cannot be copied fails,
// since the file without it could be open to more people. Returns 0 or an errno value.
int CopyAttributes(const std::string& path, int fd) {
    std::vector<char> names;
    while (true) {
        const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0) // gone meanwhile, or a file system without attributes: nothing to keep
            return errno == ENOTSUP || errno == ENOENT ? 0 : errno;
        names.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE)
            return errno;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size) + 1);
            size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        }
        if (size < 0)
            continue; // removed since listed
        if (::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(size), 0) != 0 &&
            IsAcl(name))
            return errno;
    }
    return 0;
}

} // namespace

void KeepStandardDescriptorsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

SourceFile::~SourceFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool SourceFile::Open(const std::string& path, std::string& error) {
    path_ = path;
    Descriptor descriptor;
    if (NamesDescriptor(path, descriptor) && IsOurs(descriptor))
        fd_ = Duplicate(descriptor.number < 0 ? 0 : descriptor.number);
    else
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = Reason(path, errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        error = Reason(path, errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = Reason(path, EISDIR);
        return false;
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;
    if (S_ISREG(info.st_mode)) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        regular_ = at >= 0;
        start_ = static_cast<std::uint64_t>(std::max<off_t>(at, 0));
        size_ = static_cast<std::uint64_t>(info.st_size -
                                           std::min<off_t>(std::max<off_t>(at, 0), info.st_size));
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool SourceFile::IsFile(std::uint64_t device, std::uint64_t inode) const {
    return fd_ >= 0 && device_ == device && inode_ == inode;
}

bool SourceFile::ReadDescriptor(char* into, std::size_t maxBytes, std::size_t& got,
                                std::string& error, std::int64_t at) {
    // Read until the end whatever the size said: the file may change while it is read.
    while (got < maxBytes) {
        const ssize_t n = at < 0 ? ::read(fd_, into + got, maxBytes - got)
                                 : ::pread(fd_, into + got, maxBytes - got,
                                           static_cast<off_t>(at + static_cast<off_t>(got)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = Reason(path_, errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool SourceFile::Read(std::string& block, std::size_t maxBytes, std::string& error) {
    block.resize(maxBytes);
    std::size_t got = 0;
    if (peekedAt_ < peeked_.size()) {
        got = std::min(maxBytes, peeked_.size() - peekedAt_);
        std::memcpy(block.data(), peeked_.data() + peekedAt_, got);
        peekedAt_ += got;
        if (peekedAt_ == peeked_.size())
            std::string().swap(peeked_), peekedAt_ = 0;
    }
    if (!ReadDescriptor(block.data(), maxBytes, got, error))
        return false;
    block.resize(got);
    return true;
}

void SourceFile::PutBack(std::string_view bytes) {
    std::string before;
    before.reserve(bytes.size() + peeked_.size() - peekedAt_);
    before.append(bytes);
    before.append(peeked_, peekedAt_);
    peeked_.swap(before);
    peekedAt_ = 0;
}

bool SourceFile::ReadAgain(std::uint64_t offset, std::string& block, std::size_t maxBytes,
                           std::string& error) {
    block.resize(maxBytes);
    std::size_t got = 0;
    if (!ReadDescriptor(block.data(), maxBytes, got, error,
                        static_cast<std::int64_t>(start_ + offset)))
        return false;
    block.resize(got);
    return true;
}

bool SourceFile::Peek(std::string& prefix, std::size_t maxBytes, bool& complete,
                      std::string& error) {
    const std::size_t had = peeked_.size() - peekedAt_;
    if (had < maxBytes) {
        peeked_.erase(0, peekedAt_);
        peekedAt_ = 0;
        std::size_t got = peeked_.size();
        peeked_.resize(maxBytes + 1); // one byte more tells whether the text goes on
        if (!ReadDescriptor(peeked_.data(), maxBytes + 1, got, error)) {
            peeked_.resize(std::min(got, peeked_.size()));
            return false;
        }
        peeked_.resize(got);
    }
    complete = peeked_.size() - peekedAt_ <= maxBytes;
    prefix.assign(peeked_, peekedAt_, std::min(maxBytes, peeked_.size() - peekedAt_));
    return true;
}

void DestinationFile::AllowUnnamedTemporaries(bool allow) {
    g_unnamedTemporaries = allow;
}

DestinationFile::~DestinationFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (out_ >= 0)
        ::close(out_);
    if (!temporary_.empty()) {
        const DeferInterrupts deferred;
        ::unlink(temporary_.c_str());
        SetTemporaryToRemove("");
    }
}

bool DestinationFile::Open(const std::string& path, std::string& error, const SourceFile* source) {
    Descriptor descriptor;
    if (NamesDescriptor(path, descriptor))
        return OpenDescriptor(path, descriptor.owner, descriptor.number, source, error);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            target_ = path;
            fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return fd_ >= 0 || Fail(errno, error);
        }
        // Replace the file the links lead to, keeping its permissions.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            error = Reason(path, errno);
            return false;
        }
        target_ = resolved;
        if (info.st_nlink > 1) {
            // Its other names keep seeing it: it is overwritten once the conversion is done.
            way_ = Way::CopyInto;
            inPlace_ = true;
            out_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (out_ < 0)
                return Fail(errno, error);
            return MakeTemporary(DirectoryOf(target_), error);
        }
        mode_ = info.st_mode & 07777;
        owner_ = info.st_uid;
        group_ = info.st_gid;
        replacing_ = true;
    } else {
        if (errno != ENOENT) {
            error = Reason(path, errno);
            return false;
        }
        if (!FollowLinks(path, target_, error))
            return false;
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    }
    way_ = Way::Replace;
    return MakeTemporary(DirectoryOf(target_), error);
}

bool DestinationFile::OpenDescriptor(const std::string& path, int owner, int number,
                                     const SourceFile* source, std::string& error) {
    target_ = path;
    const Descriptor descriptor{owner, number < 0 ? 1 : number}; // "-" is standard output
    const int fd =
        IsOurs(descriptor) ? Duplicate(descriptor.number) : TakeDescriptor(descriptor, path);
    if (fd < 0)
        return Fail(errno, error);
    struct stat info {};
    if (!MayWrite(fd) || ::fstat(fd, &info) != 0) {
        ::close(fd);
        return Fail(EBADF, error);
    }
    if (!S_ISREG(info.st_mode) || source == nullptr || !source->IsFile(info.st_dev, info.st_ino)) {
        fd_ = fd;
        return true;
    }
    // The source itself (say `>> source`): writing while it is read would read the writing.
    way_ = Way::CopyInto;
    out_ = fd;
    return MakeTemporary(FolderForCopyOf(fd), error);
}

bool DestinationFile::MakeTemporary(const std::string& directory, std::string& error) {
    // Unnamed, nothing is left behind whatever ends the process, and no name has to fit.
    if (g_unnamedTemporaries) {
        fd_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return Fail(errno, error);
    }
    // A file system without unnamed files: a short name that the interruption handler removes.
    const DeferInterrupts deferred;
    std::string name = directory + "/.morvane-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return Fail(errno, error);
    if (way_ == Way::CopyInto) {
        ::unlink(name.c_str()); // never put in place: it needs no name
        return true;
    }
    temporary_ = name;
    SetTemporaryToRemove(name.c_str());
    return true;
}

bool DestinationFile::Write(std::string_view data, std::string& error) {
    int code = 0;
    if (!WriteAll(fd_, data, code))
        return Fail(code, error);
    written_ += data.size();
    // Start writing a file that replaces another out to disk as it grows, so the flush before
    // the rename has little left to wait for. A new file is not flushed before the rename, and
    // is left to the system's own writing back: starting it here took about a tenth of the
    // conversion's time, on the conversion's processors.
    constexpr std::uint64_t kWriteBehind = 8 << 20;
    if (replacing_ && written_ - flushedUpTo_ >= kWriteBehind) {
        ::sync_file_range(fd_, static_cast<off_t>(flushedUpTo_),
                          static_cast<off_t>(written_ - flushedUpTo_), SYNC_FILE_RANGE_WRITE);
        flushedUpTo_ = written_;
    }
    return true;
}

bool DestinationFile::Commit(std::string& error) {
    // Once begun, putting the result in place finishes before an interruption ends the process.
    const DeferInterrupts deferred;
    bool done = false;
    switch (way_) {
    case Way::Direct: {
        const int result = ::close(fd_);
        fd_ = -1;
        done = result == 0 || Fail(errno, error);
        break;
    }
    case Way::Replace:
        done = CommitReplacing(error);
        break;
    case Way::CopyInto:
        done = CommitCopying(error);
        break;
    }
    return done;
}

bool DestinationFile::CommitReplacing(std::string& error) {
    if (replacing_) {
        // The owner and group where the process may give them; a set-user or set-group ID
        // never goes to another owner or group than the old file's.
        struct stat mine {};
        if (::fstat(fd_, &mine) != 0)
            return Fail(errno, error);
        bool ownerKept = mine.st_uid == owner_, groupKept = mine.st_gid == group_;
        if (!ownerKept || !groupKept) {
            if (::fchown(fd_, owner_, group_) == 0)
                ownerKept = groupKept = true;
            else if (!groupKept && ::fchown(fd_, static_cast<uid_t>(-1), group_) == 0)
                groupKept = true;
        }
        if (!ownerKept)
            mode_ &= ~static_cast<unsigned>(S_ISUID | S_ISGID);
        if (!groupKept)
            mode_ &= ~static_cast<unsigned>(S_ISGID);
        if (const int code = CopyAttributes(target_, fd_); code != 0)
            return Fail(code, error);
    }
    // Old contents are only given up once the new ones are on disk; a new file puts nothing at
    // risk, so it does without the wait.
    if (::fchmod(fd_, mode_) != 0 || (replacing_ && ::fsync(fd_) != 0))
        return Fail(errno, error);
    if (temporary_.empty()) {
        // An unnamed file gets a short name beside the target, then takes the target's place.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        std::string name;
        int code = EEXIST;
        for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
            name = RandomName(DirectoryOf(target_));
            code = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
            if (code == ENOENT) // no /proc: a privileged process links the descriptor itself
                code = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        }
        if (code != 0)
            return Fail(code, error);
        temporary_ = name;
        SetTemporaryToRemove(name.c_str());
    }
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail(errno, error);
    temporary_.clear();
    SetTemporaryToRemove("");
    return true;
}

bool DestinationFile::CommitCopying(std::string& error) {
    const off_t size = static_cast<off_t>(written_);
    if (inPlace_) {
        // Room for the whole result first, so a full disk fails before any old byte is lost.
        if (size > 0 && ::fallocate(out_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP)
            return Fail(errno, error);
        if (::lseek(out_, 0, SEEK_SET) != 0)
            return Fail(errno, error);
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        return Fail(errno, error);
    std::string block(1 << 20, '\0');
    while (true) {
        const ssize_t n = ::read(fd_, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno, error);
        if (n == 0)
            break;
        int code = 0;
        if (!WriteAll(out_, std::string_view(block.data(), static_cast<std::size_t>(n)), code))
            return Fail(code, error);
    }
    if (inPlace_ && (::ftruncate(out_, size) != 0 || ::fsync(out_) != 0))
        return Fail(errno, error);
    const int result = ::close(out_);
    out_ = -1;
    return result == 0 || Fail(errno, error);
}

bool DestinationFile::Fail(int code, std::string& error) {
    error = Reason(target_, code);
    return false;
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error) {
    SourceFile file;
    if (!file.Open(path, error))
        return false;
    contents.clear();
    contents.reserve(file.Size());
    std::string block;
    while (true) {
        if (!file.Read(block, 1 << 16, error))
            return false;
        if (block.empty())
            return true;
        contents += block;
    }
}

bool WriteFileReplacing(const std::string& path, std::string_view data, std::string& error) {
    DestinationFile file;
    return file.Open(path, error) && file.Write(data, error) && file.Commit(error);
}

} // namespace morvane
