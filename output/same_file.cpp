/*
 * Tells whether filename3 names the same file as standard output.
 */
#include "output/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "scene/scene.h"

namespace molray {

bool output_is_console() {
    struct stat output {};
    struct stat console {};
    // Inode numbers repeat across devices, so both must match; a path not yet created gives false.
    return stat(filename3.c_str(), &output) == 0 && fstat(STDOUT_FILENO, &console) == 0 &&
           output.st_dev == console.st_dev && output.st_ino == console.st_ino;
}

}  // namespace molray
