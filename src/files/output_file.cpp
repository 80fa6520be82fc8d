/*
 * Resolves an output path to the file finally meant and opens a stdio stream either on a temporary
 * file beside it or on the file itself. open picks the way from what stat finds, and commit ends
 * it: after a clean flush and close, a temporary file is renamed over the target, while a direct
 * output is already in place. A non-empty temp_ means there is a file still to remove, so discard
 * can run at any point, and open, a failed commit and the destructor all rely on it.
 */
#include "files/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxLinks = 40; // as the kernel allows when it follows links itself

std::string directoryOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return path.substr(0, slash + 1);
}

// Follows symbolic links from path to the name finally meant, which need not exist yet (a link
// to a file still to be written). False with errno ELOOP or the error of reading a link.
bool followLinks(const std::string &path, std::string *target) {
    std::string p = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        // A name that can't be examined also ends the chain; open's own stat then tells a new file
        // (ENOENT) from a real error.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = p;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
        if (n < 0)
            return false;
        // readlink cuts a long target without an error, so a full buffer may hold only part of the
        // name.
        if (size_t(n) >= sizeof buf) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string link(buf, size_t(n));
        // A relative link counts from the directory holding it: "data/out" linking to "run/a"
        // gives "data/run/a".
        p = !link.empty() && link[0] == '/' ? link : directoryOf(p) + link;
    }
    errno = ELOOP;
    return false;
}

} // namespace

CliOutputFile::~CliOutputFile() {
    discard();
}

bool CliOutputFile::open(const std::string &path, std::string *error, bool inPlace) {
    discard();
    path_ = path;
    if (!followLinks(path, &target_)) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::stat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            *error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
        return inPlace ? openDirect(error, O_CREAT | O_TRUNC) : openTemporary(error);
    }
    if (S_ISREG(st.st_mode))
        return inPlace ? openDirect(error, O_TRUNC) : openTemporary(error);
    // No flags here: nothing is created or truncated.
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
        return openDirect(error);
    *error = "cannot write " + path + ": " +
             (S_ISDIR(st.st_mode) ? std::string(std::strerror(EISDIR))
                                  : std::string("not a regular file, FIFO or character device"));
    return false;
}

bool CliOutputFile::openTemporary(std::string *error) {
    std::vector<char> name(target_.begin(), target_.end());
    const char suffix[] = ".partial-XXXXXX";
    // sizeof counts the terminating null, which mkstemp needs. Being in the target's directory
    // keeps the later rename within one directory.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot create " + path_ + ": " + std::strerror(errno);
        return false;
    }
    temp_ = name.data();
    // mkstemp makes the file private; give it the mode the replaced file had, or the one a new
    // file of the user would have.
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // The umask can only be read by setting it, so it is put back at once; with 022 a new file
        // gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    fp_ = ::fdopen(fd, "wb");
    if (fp_ == nullptr) {
        *error = "cannot create " + path_ + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp_.c_str());
        // Already unlinked, so discard must not try the name again.
        temp_.clear();
        return false;
    }
    return true;
}

bool CliOutputFile::openDirect(std::string *error, int flags) {
    const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666);
    if (fd < 0) {
        *error = "cannot open " + path_ + ": " + std::strerror(errno);
        return false;
    }
    fp_ = ::fdopen(fd, "wb");
    if (fp_ == nullptr) {
        *error = "cannot open " + path_ + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Tells commit that there is nothing to rename, for in-place regular files too.
    direct_ = true;
    return true;
}

bool CliOutputFile::commit(std::string *error) {
    if (fp_ == nullptr) {
        *error = "cannot write " + path_ + ": not open";
        return false;
    }
    // ferror catches a write that failed earlier, even when this last flush succeeds.
    const bool written = std::fflush(fp_) == 0 && !std::ferror(fp_);
    // fclose may change errno, so the flush's reason is kept; the close's own counts only when the
    // writing went well.
    int saved = errno;
    const bool closed = std::fclose(fp_) == 0;
    fp_ = nullptr;
    if (written && !closed)
        saved = errno;
    if (!written || !closed) {
        *error = "cannot write " + path_ + ": " + std::strerror(saved);
        discard();
        return false;
    }
    if (direct_)
        return true;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        *error = "cannot rename " + temp_ + " to " + target_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    // The temporary name no longer exists; clearing it keeps a later discard from unlinking it.
    temp_.clear();
    return true;
}

void CliOutputFile::discard() {
    if (fp_ != nullptr)
        std::fclose(fp_);
    fp_ = nullptr;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    direct_ = false;
}
