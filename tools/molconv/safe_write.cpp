#include "tools/molconv/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace molconv {

namespace {

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The handler reads only what was stored before `doomed` was published and
// calls only functions that are safe in a signal handler.
std::string prepared;
dev_t doomed_device;
ino_t doomed_inode;
std::atomic<const char*> doomed{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

sigset_t caught_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : caught) sigaddset(&set, sig);
    return set;
}

extern "C" void on_interruption(int sig) {
    if (const char* name = doomed.exchange(nullptr)) {
        // Only the file made here: never one that took its name since.
        struct stat st {};
        if (::stat(name, &st) == 0 && st.st_dev == doomed_device && st.st_ino == doomed_inode) ::unlink(name);
    }
    // The shell and make must see the run die of the signal (128+n), not exit.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    // Blocked while this handler runs, the signal acts as soon as it returns.
    ::raise(sig);
}

// Holds off the caught signals while a temporary file is made or renamed and
// the handler told of it, so that none falls between the two.
class HeldSignals {
  public:
    HeldSignals() {
        const sigset_t set = caught_set();
        ::sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t before_;
};

std::string reason_of(int error) { return std::strerror(error); }

// write(2) until done, through interruptions and short writes.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> write_directly(const std::string& name, const std::string& text) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return reason_of(errno);
    const bool written = write_all(fd, text);
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) return reason_of(error);
    if (!closed) return reason_of(errno);
    return std::nullopt;
}

}  // namespace

void catch_interruptions() {
    struct sigaction action {};
    action.sa_handler = on_interruption;
    action.sa_mask = caught_set();  // one cleanup at a time
    for (int sig : caught) {
        struct sigaction before {};
        // Ignored at start (nohup, background jobs): left ignored.
        if (::sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
}

std::optional<std::string> write_file_safely(const std::string& name, const std::string& text) {
    // A file-size limit must show as a write error, not a signal that kills
    // the program with the temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);

    std::string target = name;
    struct stat named {};
    if (::stat(name.c_str(), &named) == 0) {
        if (!S_ISREG(named.st_mode)) return write_directly(name, text);
        if (char* const real = ::realpath(name.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    } else if (errno != ENOENT) {
        return reason_of(errno);
    }

    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = folder + "." + base + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int fd = -1;
    // Held before the file exists, so that memory running out never leaves
    // it behind.
    prepared.reserve(temporary.size());
    {
        const HeldSignals held;
        fd = ::mkstemp(temporary.data());
        if (fd < 0) return reason_of(errno);
        struct stat made {};
        if (::fstat(fd, &made) == 0) {
            prepared.assign(temporary.data());
            doomed_device = made.st_dev;
            doomed_inode = made.st_ino;
            doomed.store(prepared.c_str());
        }
    }

    // mkstemp makes the file private; the result gets the permissions a new
    // file would have, or those of the file it replaces.
    mode_t mode = 0666;
    if (named.st_mode != 0 && S_ISREG(named.st_mode)) {
        mode = named.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    std::optional<std::string> problem;
    int error = 0;
    if (!write_all(fd, text)) error = errno;
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    // On disk before it takes the name, so that a crash after the rename
    // cannot leave an empty file where the old one was.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    const HeldSignals held;
    if (error == 0 && ::rename(temporary.data(), target.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.data());
    doomed.store(nullptr);
    if (error != 0) problem = reason_of(error);
    return problem;
}

}  // namespace molconv
