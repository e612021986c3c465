#include "tools/molconv/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <utility>

#include "tools/molconv/gzip.h"
#include "tools/molconv/structure.h"

namespace molconv {

bool is_directory(const std::string& name) {
    struct stat s {};
    return stat(name.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::optional<int> read_input_file(const Options& options, const std::string& shown, std::string& text) {
    if (options.from_stdin()) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        if (is_directory(options.input)) {
            std::fprintf(stderr, "molconv: cannot read %s: it is a directory\n", options.input.c_str());
            return status_unreadable;
        }
        std::ifstream in(options.input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "molconv: cannot open %s: %s\n", options.input.c_str(), std::strerror(errno));
            return status_unreadable;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::fprintf(stderr, "molconv: cannot read %s: %s\n", options.input.c_str(), std::strerror(errno));
            return status_unreadable;
        }
    }
    if (is_gzip(text)) {
        std::string plain;
        if (const auto problem = gunzip(text, plain)) {
            std::fprintf(stderr, "molconv: %s: %s\n", shown.c_str(), problem->c_str());
            return status_unreadable;
        }
        text = std::move(plain);
    }
    return std::nullopt;
}

std::vector<Record> read_filtered_records(const std::string& text, const Options& options, const std::string& shown) {
    if (options.structure()) return read_structure(text, *options.format, shown, options.filter);
    std::istringstream in(text);
    std::vector<Record> records = read_records(in, *options.format);
    if (options.filter.no_hydrogens) {
        for (Record& record : records) {
            if (record.error) continue;
            std::erase_if(record.atoms, [](const Atom& a) { return a.code == 1; });
            if (record.atoms.empty()) record.error = ReadError{0, "no atoms are left after --no-hydrogens"};
        }
    }
    return records;
}

}  // namespace molconv
