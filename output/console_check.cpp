#include "output/console_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include "scene/scene.h"

namespace molray {

bool output_is_console() {
    struct stat output {};
    struct stat console {};
    if (stat(filename3.c_str(), &output) != 0 || fstat(STDOUT_FILENO, &console) != 0 ||
        output.st_dev != console.st_dev || output.st_ino != console.st_ino) {
        return false;
    }
    // The null device keeps neither the text nor the pixels, so they cannot
    // spoil each other: timing a render with both thrown away is a fair use.
    struct stat null_device {};
    return !(S_ISCHR(output.st_mode) && stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
             output.st_rdev == null_device.st_rdev);
}

}  // namespace molray
