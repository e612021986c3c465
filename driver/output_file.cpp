#include "driver/output_file.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include "driver/scene.h"

namespace molray {

namespace {

char stream_buffer[1 << 16];

}  // namespace

bool open_output() {
    // A file-size limit must show as a write error that the run can clean up
    // after, not as a signal that kills it with a partial file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    file3 = std::fopen(filename3.c_str(), "w+b");
    if (file3 == nullptr) return false;
    std::setvbuf(file3, stream_buffer, _IOFBF, sizeof stream_buffer);
    return true;
}

bool close_output(bool keep) {
    bool written = std::fflush(file3) == 0 && std::ferror(file3) == 0;
    // What the open stream is, learnt before it is closed: only a regular file
    // that this run created or emptied may be removed.
    struct stat opened {};
    const bool regular = fstat(fileno(file3), &opened) == 0 && S_ISREG(opened.st_mode);
    written = std::fclose(file3) == 0 && written;
    file3 = nullptr;
    if (written && keep) return true;

    struct stat named {};
    if (regular && stat(filename3.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
        std::remove(filename3.c_str());
    }
    return written;
}

}  // namespace molray
