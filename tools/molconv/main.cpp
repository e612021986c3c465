// molconv: turns an XYZ, PDB or MDL molfile/SDF molecule into the records
// molray reads ("code x y z"). Records go to the output, every message to
// standard error, so `molconv x.pdb > x.mol` never mixes the two.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "tools/molconv/readers.h"

using namespace molconv;

namespace {

constexpr int status_ok = 0;
constexpr int status_unreadable = 1;
constexpr int status_usage = 2;

constexpr const char* usage_line = "usage: molconv [options] INPUT [OUTPUT]\n";

constexpr const char* help_text =
    "usage: molconv [options] INPUT [OUTPUT]\n"
    "\n"
    "Turns a molecule in XYZ, PDB or MDL molfile/SDF (V2000) form into a molray\n"
    "molecule file: one \"code x y z\" record per atom, the code being the\n"
    "atomic number. The records go to OUTPUT, or to standard output when OUTPUT\n"
    "is absent or -; messages go to standard error.\n"
    "\n"
    "The format comes from INPUT's extension: .xyz, .pdb or .ent, .mol or .sdf.\n"
    "Only the first frame (XYZ), model (PDB) or record (SDF) is read. An INPUT\n"
    "of - reads standard input and needs --format.\n"
    "\n"
    "options:\n"
    "  -c, --centre       move the molecule so that the mean of its atom centres\n"
    "                     lies at the origin (molray scales and turns the\n"
    "                     molecule about the origin, so an off-centre file is\n"
    "                     drawn off-centre); also spelt --center\n"
    "  -f, --format FMT   read INPUT as FMT whatever its extension:\n"
    "                     xyz, pdb (or ent), mol (or sdf)\n"
    "  -h, --help         show this text and exit\n"
    "\n"
    "Warnings are given for more than 200 atoms (molray draws the first 200)\n"
    "and for elements other than H, C, N, O, P and S (molray has no radius or\n"
    "colour for them and draws them with radius 0).\n"
    "\n"
    "exit status: 0 done (warnings or not), 1 the input cannot be read or the\n"
    "output cannot be written, 2 wrong use of the command line.\n"
    "\n"
    "example: molconv --centre protein.pdb protein.mol\n";

int usage_error(const std::string& problem) {
    std::fprintf(stderr, "molconv: %s\n%s", problem.c_str(), usage_line);
    return status_usage;
}

struct Options {
    bool centre = false;
    std::optional<Format> format;
    std::string input;
    std::optional<std::string> output;
};

// Both names are one and the same existing file (also through a link).
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool is_directory(const std::string& name) {
    struct stat s {};
    return stat(name.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool write_all(std::FILE* file, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
           std::ferror(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // 1. The command line.
    Options options;
    int operands = 0;
    bool only_operands = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!only_operands && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                only_operands = true;
            } else if (arg == "-h" || arg == "--help") {
                std::fputs(help_text, stdout);
                return status_ok;
            } else if (arg == "-c" || arg == "--centre" || arg == "--center") {
                options.centre = true;
            } else if (arg == "-f" || arg == "--format" || arg.substr(0, 9) == "--format=") {
                std::string_view word;
                if (arg.substr(0, 9) == "--format=") {
                    word = arg.substr(9);
                } else if (i + 1 < argc) {
                    word = argv[++i];
                } else {
                    return usage_error(std::string(arg) + " needs a format: xyz, pdb or mol");
                }
                options.format = format_from_word(word);
                if (!options.format) return usage_error("unknown format '" + std::string(word) + "' (use xyz, pdb or mol)");
            } else {
                return usage_error("unknown option " + std::string(arg));
            }
            continue;
        }
        ++operands;
        if (operands == 1) {
            options.input = arg;
        } else if (operands == 2) {
            options.output = std::string(arg);
        } else {
            return usage_error("too many file names: " + std::string(arg));
        }
    }
    if (operands == 0) return usage_error("no input file");
    const bool from_stdin = options.input == "-";
    if (options.output && *options.output == "-") options.output.reset();
    if (!options.format) {
        if (from_stdin) return usage_error("standard input needs --format (xyz, pdb or mol)");
        options.format = format_from_name(options.input);
        if (!options.format) {
            return usage_error("cannot tell the format of " + options.input +
                               " from its extension (.xyz, .pdb, .ent, .mol, .sdf); name it with --format");
        }
    }
    if (options.output && !from_stdin && same_file(options.input, *options.output)) {
        return usage_error("the output file " + *options.output + " is also the input file");
    }

    // 2. The whole molecule, before any output file is touched.
    ReadResult result;
    const std::string shown = from_stdin ? std::string("standard input") : options.input;
    if (from_stdin) {
        result = read_molecule(std::cin, *options.format);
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
        result = read_molecule(in, *options.format);
    }
    if (result.error) {
        if (result.error->line > 0) {
            std::fprintf(stderr, "molconv: %s:%d: %s\n", shown.c_str(), result.error->line,
                         result.error->reason.c_str());
        } else {
            std::fprintf(stderr, "molconv: %s: %s\n", shown.c_str(), result.error->reason.c_str());
        }
        return status_unreadable;
    }

    // 3. Centring, and what molray will make of the molecule.
    if (options.centre) centre_on_centroid(result.atoms);
    for (const std::string& warning : drawing_warnings(result.atoms)) {
        std::fprintf(stderr, "molconv: warning: %s\n", warning.c_str());
    }

    // 4. The records. An output file that cannot be completed is removed, so
    //    that no half-written molecule is left to be drawn.
    std::string records;
    for (const Atom& atom : result.atoms) records += format_record(atom);
    if (!options.output) {
        if (!write_all(stdout, records)) {
            std::fprintf(stderr, "molconv: cannot write to standard output: %s\n", std::strerror(errno));
            return status_unreadable;
        }
    } else {
        std::FILE* file = std::fopen(options.output->c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "molconv: cannot open %s for writing: %s\n", options.output->c_str(),
                         std::strerror(errno));
            return status_unreadable;
        }
        const bool written = write_all(file, records);
        struct stat opened {};
        const bool regular = fstat(fileno(file), &opened) == 0 && S_ISREG(opened.st_mode);
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
            std::fprintf(stderr, "molconv: cannot write %s: %s\n", options.output->c_str(), std::strerror(errno));
            if (regular) std::remove(options.output->c_str());
            return status_unreadable;
        }
    }
    std::fprintf(stderr, "molconv: %zu atoms read from %s\n", result.atoms.size(), shown.c_str());
    return status_ok;
}
