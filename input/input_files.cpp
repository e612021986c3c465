#include "input/input_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "scene/scene.h"

namespace molray {

namespace {

FileId id_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool same(FileId a, FileId b) { return a.device == b.device && a.inode == b.inode; }

bool noted(FileId id) {
    return std::any_of(input_files.begin(), input_files.end(), [id](FileId f) { return same(f, id); });
}

}  // namespace

std::FILE* open_input_file(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "r");
    // A file that is there but finds no memory for its stream is no reason
    // to call it unreadable.
    if (file == nullptr && errno == ENOMEM) throw std::bad_alloc();
    if (file == nullptr) return nullptr;
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    // Each file once, however often it is named, so the table stays small.
    if (!noted(id_of(st))) input_files.push_back(id_of(st));
    return file;
}

bool is_directory(const std::string& name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool output_is_input() {
    // 1. An output file that does not exist yet cannot be an input. Any other
    //    kind counts: a FIFO named twice would be its own reader and hang.
    struct stat out {};
    if (stat(filename3.c_str(), &out) != 0) return false;
    const FileId output = id_of(out);
    // 2. The molecule file is read only after the output is opened, so it is
    //    looked up by name here; a directory is never read as one.
    struct stat molecule {};
    if (stat(filename1.c_str(), &molecule) == 0 && !S_ISDIR(molecule.st_mode) && same(id_of(molecule), output)) {
        return true;
    }
    // 3. The data files were read during the switches.
    return noted(output);
}

bool close_input_file(std::FILE* file, const std::string& name) {
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) std::printf("error reading file %s \n", name.c_str());
    return !failed;
}

}  // namespace molray
