#include "tools/molconv/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace molconv {

namespace {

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
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return reason_of(errno);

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
    if (!write_all(fd, text)) problem = reason_of(errno);
    if (!problem && ::fchmod(fd, mode) != 0) problem = reason_of(errno);
    if (::close(fd) != 0 && !problem) problem = reason_of(errno);
    if (!problem && ::rename(temporary.data(), target.c_str()) != 0) problem = reason_of(errno);
    if (problem) ::unlink(temporary.data());
    return problem;
}

}  // namespace molconv
