#include "driver/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace molray {

bool open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one: those below it are open.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0) close(opened);
            return false;
        }
    }
    return true;
}

void say(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "molray: %s\n", text.c_str());
}

bool console_written() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

}  // namespace molray
