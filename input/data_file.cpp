/*
 * Opens the data files that switches name and reports the outcome on standard output, keeping one
 * shared flag that each open overwrites, so it has to be asked for before the next.
 */
#include "input/data_file.h"

#include "input/input_files.h"
#include "input/switch_value.h"

namespace molray {

namespace {
bool last_opened = false;
}  // namespace

bool last_data_file_opened() { return last_opened; }

std::FILE* open_data_file(const std::string& arg, const char* kind, const char* purpose, const char* defaults) {
    const std::string name = switch_value(arg);
    std::FILE* file = open_input_file(name);
    // Set on success as well, so an earlier failure does not linger.
    last_opened = file != nullptr;
    if (file == nullptr) {
        std::printf("cannot open %s !\n", name.c_str());
        std::printf("\nTHE %s DATA FILE IS NOT IN THE PRESENT", kind);
        std::printf(" DIRECTORY.....\n");
        std::printf("....Using the default %s values \n", defaults);
        return nullptr;
    }
    std::printf("%s is opened for %s attributes !\n", name.c_str(), purpose);
    return file;
}

}  // namespace molray
