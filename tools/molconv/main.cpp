// molconv: turns an XYZ, PDB, mmCIF or MDL molfile/SDF molecule into the
// records molray reads ("code x y z"). Records go to the output, every
// message to standard error, so `molconv x.pdb > x.mol` never mixes the two;
// with --split, standard output carries only the names of the files written.

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/molconv/gzip.h"
#include "tools/molconv/readers.h"
#include "tools/molconv/safe_write.h"
#include "tools/molconv/structure.h"

using namespace molconv;

namespace {

constexpr int status_ok = 0;
constexpr int status_unreadable = 1;
constexpr int status_usage = 2;

constexpr const char* usage_line =
    "usage: molconv [options] INPUT [OUTPUT]\n"
    "       molconv [options] --split DIR INPUT\n";

constexpr const char* help_text =
    "usage: molconv [options] INPUT [OUTPUT]\n"
    "       molconv [options] --split DIR INPUT\n"
    "\n"
    "Turns a molecule in XYZ, PDB, mmCIF or MDL molfile/SDF (V2000 or V3000)\n"
    "form into a molray molecule file: one \"code x y z\" record per atom, the\n"
    "code being the atomic number. The records go to OUTPUT, or to standard\n"
    "output when OUTPUT is absent or -; messages go to standard error.\n"
    "\n"
    "The format comes from INPUT's extension: .xyz, .pdb or .ent, .cif or\n"
    ".mmcif, .mol or .sdf, each also with .gz behind it. Input compressed with\n"
    "gzip is read whatever its name. An INPUT of - reads standard input and\n"
    "needs --format. PDB and mmCIF files are read with the gemmi library; of\n"
    "alternate locations the first atom of each name in a residue is kept.\n"
    "\n"
    "A file may hold several records: the records of an SD file, the models\n"
    "of a PDB or mmCIF file, the frames of an XYZ file. The first is converted\n"
    "unless --record says otherwise, and a note says how many there are.\n"
    "\n"
    "options:\n"
    "  -c, --centre         move the molecule so that the mean of its atom\n"
    "                       centres lies at the origin (molray scales and turns\n"
    "                       the molecule about the origin); also --center\n"
    "  -f, --format FMT     read INPUT as FMT whatever its extension: xyz,\n"
    "                       pdb (or ent), cif (or mmcif), mol (or sdf)\n"
    "  --record N           convert the Nth record, model or frame (from 1)\n"
    "  --split DIR          write every record to its own file in DIR (made\n"
    "                       when missing): DIR/TITLE.mol when the record's\n"
    "                       title is a safe file name, else DIR/0001.mol and so\n"
    "                       on by number; each file's name is printed on\n"
    "                       standard output, one a line\n"
    "  --select SEL         PDB/mmCIF: keep the atoms of a gemmi selection,\n"
    "                       such as /1/A/10-20 or /*/*/*/[C,N,O]\n"
    "  --ligand NAME        PDB/mmCIF: keep the residues named NAME (repeat\n"
    "                       it for more names)\n"
    "  --no-water           PDB/mmCIF: drop the water molecules\n"
    "  --no-hydrogens       drop hydrogen (and deuterium) atoms\n"
    "  -h, --help           show this text and exit\n"
    "\n"
    "The selections combine: an atom is kept when it passes every one given.\n"
    "A selection that leaves no atom is an error.\n"
    "\n"
    "Warnings are given for more than 200 atoms (molray draws the first 200)\n"
    "and for elements other than H, C, N, O, P and S (molray has no radius or\n"
    "colour for them and draws them with radius 0).\n"
    "\n"
    "exit status: 0 done (warnings or not), 1 the input cannot be read, a\n"
    "selection leaves nothing, or an output cannot be written (with --split:\n"
    "any record), 2 wrong use of the command line.\n"
    "\n"
    "examples:\n"
    "  molconv --ligand GDP --centre 1abc.pdb gdp.mol\n"
    "  molconv --select /1/A/10-20 --no-hydrogens --centre 1abc.cif.gz part.mol\n"
    "  molconv --split library library.sdf\n";

int usage_error(const std::string& problem) {
    std::fprintf(stderr, "molconv: %s\n%s", problem.c_str(), usage_line);
    return status_usage;
}

struct Options {
    bool centre = false;
    std::optional<Format> format;
    std::optional<int> record;
    std::optional<std::string> split;
    Filter filter;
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

const char* record_word(Format format, bool plural) {
    switch (format) {
        case Format::xyz: return plural ? "frames" : "frame";
        case Format::pdb:
        case Format::cif: return plural ? "models" : "model";
        case Format::mol: break;
    }
    return plural ? "records" : "record";
}

void report(const std::string& shown, const ReadError& error, const std::string& where) {
    if (error.line > 0) {
        std::fprintf(stderr, "molconv: %s:%d: %s%s\n", shown.c_str(), error.line, error.reason.c_str(), where.c_str());
    } else {
        std::fprintf(stderr, "molconv: %s: %s%s\n", shown.c_str(), error.reason.c_str(), where.c_str());
    }
}

std::string records_text(const std::vector<Atom>& atoms) {
    std::string records;
    for (const Atom& atom : atoms) records += format_record(atom);
    return records;
}

// A file name for each record: its title when that is a safe name not
// already taken in this run (libraries often repeat a name), else its number.
class Namer {
public:
    std::string name(const Record& record, std::size_t number) {
        if (const auto title = safe_file_name(record.title); title && taken_.insert(*title + ".mol").second) {
            return *title + ".mol";
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%04zu", number);
        std::string candidate = std::string(digits) + ".mol";
        for (int again = 2; !taken_.insert(candidate).second; ++again) {
            candidate = std::string(digits) + "-" + std::to_string(again) + ".mol";
        }
        return candidate;
    }

private:
    std::set<std::string> taken_;
};

int split(const Options& options, std::vector<Record>& records, const std::string& shown) {
    const std::string& dir = *options.split;
    if (!is_directory(dir) && mkdir(dir.c_str(), 0777) != 0) {
        std::fprintf(stderr, "molconv: cannot make the folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return status_unreadable;
    }
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    Namer namer;
    std::size_t failed = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record& record = records[i];
        const std::string where = " (" + std::string(record_word(*options.format, false)) + " " + std::to_string(i + 1) + ")";
        if (record.error) {
            report(shown, *record.error, where);
            ++failed;
            continue;
        }
        const std::string path = prefix + namer.name(record, i + 1);
        if (options.centre) centre_on_centroid(record.atoms);
        for (const std::string& warning : drawing_warnings(record.atoms)) {
            std::fprintf(stderr, "molconv: warning: %s: %s\n", path.c_str(), warning.c_str());
        }
        if (const auto problem = write_file_safely(path, records_text(record.atoms))) {
            std::fprintf(stderr, "molconv: cannot write %s: %s\n", path.c_str(), problem->c_str());
            ++failed;
            continue;
        }
        // One line a file, flushed, so that a reader of the pipe can start on it.
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    }
    std::fprintf(stderr, "molconv: %zu of %zu %s of %s written to %s\n", records.size() - failed, records.size(),
                 record_word(*options.format, records.size() != 1), shown.c_str(), dir.c_str());
    if (std::ferror(stdout)) {
        std::fprintf(stderr, "molconv: cannot write to standard output\n");
        return status_unreadable;
    }
    return failed == 0 ? status_ok : status_unreadable;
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
            // An option with a value: "--name VALUE" or "--name=VALUE".
            std::optional<std::string_view> value;
            const auto takes = [&](std::string_view short_name, std::string_view long_name) {
                if (arg == short_name || arg == long_name) {
                    if (i + 1 < argc) value = argv[++i];
                    return true;
                }
                if (arg.size() > long_name.size() && arg.substr(0, long_name.size()) == long_name &&
                    arg[long_name.size()] == '=') {
                    value = arg.substr(long_name.size() + 1);
                    return true;
                }
                return false;
            };
            const std::string name(arg.substr(0, arg.find('=')));
            if (arg == "--") {
                only_operands = true;
            } else if (arg == "-h" || arg == "--help") {
                std::fputs(help_text, stdout);
                return status_ok;
            } else if (arg == "-c" || arg == "--centre" || arg == "--center") {
                options.centre = true;
            } else if (arg == "--no-water") {
                options.filter.no_water = true;
            } else if (arg == "--no-hydrogens") {
                options.filter.no_hydrogens = true;
            } else if (takes("-f", "--format")) {
                if (!value) return usage_error(name + " needs a format: xyz, pdb, cif or mol");
                options.format = format_from_word(*value);
                if (!options.format) {
                    return usage_error("unknown format '" + std::string(*value) + "' (use xyz, pdb, cif or mol)");
                }
            } else if (takes("", "--record")) {
                if (!value) return usage_error("--record needs a number (1 is the first record)");
                int number = 0;
                const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), number);
                if (ec != std::errc() || end != value->data() + value->size() || number < 1) {
                    return usage_error("--record needs a number from 1, not '" + std::string(*value) + "'");
                }
                options.record = number;
            } else if (takes("", "--split")) {
                if (!value || value->empty()) return usage_error("--split needs a folder");
                options.split = std::string(*value);
            } else if (takes("", "--select")) {
                if (!value) return usage_error("--select needs a selection, such as /1/A/10-20");
                if (const auto problem = selection_problem(std::string(*value))) {
                    return usage_error("cannot read the selection '" + std::string(*value) + "': " + *problem);
                }
                options.filter.select = std::string(*value);
            } else if (takes("", "--ligand")) {
                if (!value || value->empty()) return usage_error("--ligand needs a residue name, such as GDP");
                options.filter.ligands.emplace_back(*value);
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
    if (options.split && options.output) return usage_error("--split writes into its folder: give no OUTPUT");
    if (options.split && options.record) return usage_error("--split writes every record: --record cannot go with it");
    const bool from_stdin = options.input == "-";
    if (options.output && *options.output == "-") options.output.reset();
    if (!options.format) {
        if (from_stdin) return usage_error("standard input needs --format (xyz, pdb, cif or mol)");
        options.format = format_from_name(options.input);
        if (!options.format) {
            return usage_error("cannot tell the format of " + options.input +
                               " from its extension (.xyz, .pdb, .ent, .cif, .mmcif, .mol, .sdf); name it with "
                               "--format");
        }
    }
    const bool structure = *options.format == Format::pdb || *options.format == Format::cif;
    if (!structure && (options.filter.select || !options.filter.ligands.empty() || options.filter.no_water)) {
        return usage_error("--select, --ligand and --no-water need a PDB or mmCIF file; " + options.input +
                           " is read as " + (*options.format == Format::xyz ? "XYZ" : "an MDL molfile/SDF"));
    }
    if (options.output && !from_stdin && same_file(options.input, *options.output)) {
        return usage_error("the output file " + *options.output + " is also the input file");
    }

    // 2. The whole file, before any output file is touched.
    const std::string shown = from_stdin ? std::string("standard input") : options.input;
    std::string text;
    if (from_stdin) {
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

    // 3. Its records, filtered.
    std::vector<Record> records;
    if (structure) {
        records = read_structure(text, *options.format, shown, options.filter);
    } else {
        std::istringstream in(text);
        records = read_records(in, *options.format);
        if (options.filter.no_hydrogens) {
            for (Record& record : records) {
                if (record.error) continue;
                std::erase_if(record.atoms, [](const Atom& a) { return a.code == 1; });
                if (record.atoms.empty()) record.error = ReadError{0, "no atoms are left after --no-hydrogens"};
            }
        }
    }
    if (options.split) return split(options, records, shown);

    // 4. The one record asked for.
    const std::size_t wanted = options.record ? static_cast<std::size_t>(*options.record) : 1;
    if (wanted > records.size()) {
        std::fprintf(stderr, "molconv: %s has %zu %s; there is no %s %zu\n", shown.c_str(), records.size(),
                     record_word(*options.format, records.size() != 1), record_word(*options.format, false), wanted);
        return status_unreadable;
    }
    Record& record = records[wanted - 1];
    if (record.error) {
        report(shown, *record.error,
               records.size() > 1 ? " (" + std::string(record_word(*options.format, false)) + " " +
                                        std::to_string(wanted) + ")"
                                  : std::string());
        return status_unreadable;
    }
    if (records.size() > 1 && !options.record) {
        std::fprintf(stderr,
                     "molconv: note: %s has %zu %s; this is the first (--record N picks another, --split DIR "
                     "writes each to its own file)\n",
                     shown.c_str(), records.size(), record_word(*options.format, true));
    }

    // 5. Centring, and what molray will make of the molecule.
    if (options.centre) centre_on_centroid(record.atoms);
    for (const std::string& warning : drawing_warnings(record.atoms)) {
        std::fprintf(stderr, "molconv: warning: %s\n", warning.c_str());
    }

    // 6. The records, complete or not at all.
    const std::string records_out = records_text(record.atoms);
    if (!options.output) {
        if (!write_all(stdout, records_out)) {
            std::fprintf(stderr, "molconv: cannot write to standard output: %s\n", std::strerror(errno));
            return status_unreadable;
        }
    } else if (const auto problem = write_file_safely(*options.output, records_out)) {
        std::fprintf(stderr, "molconv: cannot write %s: %s\n", options.output->c_str(), problem->c_str());
        return status_unreadable;
    }
    if (records.size() > 1) {
        std::fprintf(stderr, "molconv: %zu atoms read from %s (%s %zu of %zu)\n", record.atoms.size(), shown.c_str(),
                     record_word(*options.format, false), wanted, records.size());
    } else {
        std::fprintf(stderr, "molconv: %zu atoms read from %s\n", record.atoms.size(), shown.c_str());
    }
    return status_ok;
}
