#include "output/output_file.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "scene/scene.h"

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

    // Through a symbolic link the file emptied is the link's target: that is
    // what goes, not the link in front of it.
    if (!regular) return written;
    char* const target = realpath(filename3.c_str(), nullptr);
    struct stat named {};
    if (target != nullptr && stat(target, &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
        std::remove(target);
    }
    std::free(target);
    return written;
}

}  // namespace molray
