/*
 * Turns the argument list into a checked Options and settles which format the input is read as.
 * read_command_line fills Options one argument at a time and then checks the combination;
 * settle_format, which needs the opened input, completes the format when neither an option nor the
 * file name gave one. The checks that depend on the format run in whichever step sets it. From
 * these functions an empty optional means carry on, and a number is the exit status to end with.
 * Messages go to standard error; only the help and the version go to standard output.
 */
#include "tools/molconv/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "tools/molconv/sniff.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

constexpr const char* usage_line =
    "usage: molconv [options] INPUT [OUTPUT]\n"
    "       molconv [options] --split DIR INPUT\n";

// The first two lines repeat usage_line, so change both together. The size limit and the exit
// statuses are plain text here, not taken from default_max_cif_size and the status constants, and
// have to be kept in step by hand.
constexpr const char* help_text =
    "usage: molconv [options] INPUT [OUTPUT]\n"
    "       molconv [options] --split DIR INPUT\n"
    "\n"
    "Turns a molecule in XYZ, PDB, mmCIF, MDL molfile/SDF (V2000 or V3000),\n"
    "PQR, PDBQT, MOL2, GROMACS .gro or small-molecule CIF form into a molray\n"
    "molecule file: one \"code x y z\" record per atom, the code being the\n"
    "atomic number. The records go to OUTPUT, or to standard output when\n"
    "OUTPUT is absent or -; messages go to standard error.\n"
    "\n"
    "The format comes from INPUT's extension: .xyz, .pdb or .ent, .cif or\n"
    ".mmcif, .mol or .sdf, .pqr, .pdbqt, .mol2, .gro, each also with .gz behind\n"
    "it; with another extension, from the file's first lines. Input compressed\n"
    "with gzip is read whatever its name. An INPUT of - reads standard input\n"
    "and needs --format. PDB, PDBQT and mmCIF files are read with the gemmi\n"
    "library; of alternate locations the first atom of each name in a residue\n"
    "is kept, and a note says how many were left out. A CIF file whose atom\n"
    "sites are fractions of the cell is a small-molecule one: the atoms of its\n"
    "unit cell are drawn.\n"
    "\n"
    "A file may hold several records: the records of an SD file, the models\n"
    "of a PDB or mmCIF file, the frames of an XYZ file. The first is converted\n"
    "unless --record says otherwise, and a note says how many there are.\n"
    "\n"
    "options:\n"
    "  -c, --centre         move the molecule so that the mean of its atom\n"
    "                       centres lies at the origin (molray scales and turns\n"
    "                       the molecule about the origin); also --center.\n"
    "                       It centres every atom kept: with more atoms than\n"
    "                       molray draws, also those molray will not draw\n"
    "                       (molray's --atoms option removes that)\n"
    "  -f, --format FMT     read INPUT as FMT whatever its extension: xyz,\n"
    "                       pdb (or ent), cif (or mmcif), mol (or sdf), pqr,\n"
    "                       pdbqt, mol2, gro\n"
    "  --record N           convert the Nth record, model or frame (from 1)\n"
    "  --split DIR          write every record to its own file in DIR (made\n"
    "                       when missing): DIR/TITLE.mol when the record's\n"
    "                       title is a safe file name, else DIR/0001.mol and so\n"
    "                       on by number; each file's name is printed on\n"
    "                       standard output, one a line\n"
    "  --max-input-size=BYTES  the most of an mmCIF file read, after gzip\n"
    "                       (2147483648 unless given); PDB, XYZ and SD files\n"
    "                       are read line by line, lines of at most 1 MiB\n"
    "  --asymmetric-unit    small-molecule CIF: the sites as the file lists them,\n"
    "                       not the whole unit cell\n"
    "  --select SEL         * keep the atoms of a gemmi selection,\n"
    "                       such as /1/A/10-20 or /*/*/*/[C,N,O]\n"
    "  --ligand NAME        * keep the residues named NAME (repeat\n"
    "                       it for more names)\n"
    "  --around=R           * also keep every residue with an atom\n"
    "                       within R Angstrom of an atom --select or --ligand\n"
    "                       keeps (a ligand and its pocket)\n"
    "  --no-water           * drop the water molecules\n"
    "  --no-hydrogens       drop hydrogen (and deuterium) atoms\n"
    "  --strict             PDB/mmCIF/SDF: an atom whose element cannot be told\n"
    "                       is an error, rather than left out with a warning\n"
    "  --colour=BY          * colour the carbons by chain, residue (name) or\n"
    "                       ligand; or, any format, every atom by element;\n"
    "                       writes codes from 119 for (element, colour) and\n"
    "                       the element table for molray's --elements=FILE\n"
    "                       beside OUTPUT (OUTPUT.elements); also --color\n"
    "  --colour-select=SEL:COLOUR  * the carbons of a gemmi selection in COLOUR (a\n"
    "                       palette name, #rrggbb or R,G,B from 0 to 1)\n"
    "  --colour-every-atom  the colour groups take in every atom, not only carbon\n"
    "  --colour-table=FILE  write the element table of --colour to FILE\n"
    "  -h, --help           show this text and exit\n"
    "  --version            show molconv's version and exit\n"
    "\n"
    "* needs a file of residues and chains: PDB, mmCIF, PQR, PDBQT, GRO or\n"
    "small-molecule CIF.\n"
    "\n"
    "The selections combine: an atom is kept when it passes every one given.\n"
    "A selection that leaves no atom is an error.\n"
    "\n"
    "Warnings are given for more than 200 atoms (molray draws the first 200\n"
    "unless given --atoms=N) and for elements other than H, C, N, O, P and S\n"
    "(molray has no radius or colour for them and draws them with radius 0\n"
    "unless given --elements).\n"
    "\n"
    "exit status: 0 done (warnings or not), 1 the input cannot be read, a\n"
    "selection leaves nothing, or an output cannot be written (with --split:\n"
    "any record), 2 wrong use of the command line.\n"
    "\n"
    "examples:\n"
    "  molconv --ligand GDP --centre 1abc.pdb gdp.mol\n"
    "  molconv --select /1/A/10-20 --no-hydrogens --centre 1abc.cif.gz part.mol\n"
    "  molconv --split library library.sdf\n"
    "  molconv --colour=chain --colour-select='/*/*/(GDP):green' 1abc.pdb x.mol\n"
    "  molray /Ix.mol /Tx.tga --atoms=100000 --elements=x.mol.elements\n";

// Returns status_usage so that a caller can report and leave in one statement. The problem is
// passed as an argument, not as the format string, so a percent sign in the user's text is printed
// as it stands.
int usage_error(const std::string& problem) {
    std::fprintf(stderr, "molconv: %s\n%s", problem.c_str(), usage_line);
    return status_usage;
}

// Both names are one and the same existing file (also through a link).
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // stat follows links, and device and inode number together identify a file however its path is
    // spelt: ./a.pdb and a.pdb compare equal. When either name cannot be looked up, such as an
    // output not yet created, the answer is false.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A selection written in another program's words ("chain A", "resn SKE",
// "resi 10-20", "name CA") in gemmi's; gemmi would read some of them as
// names and select nothing. Nothing when it is not one of these.
std::optional<std::string> gemmi_form(std::string_view selection) {
    const std::size_t space = selection.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string keyword(selection.substr(0, space));
    // The keyword matches in either case, while the value keeps its own. The cast is needed
    // because tolower is undefined for negative char values.
    for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = selection.substr(space + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    // A blank still inside the value means a longer expression, such as "chain A and resn SKE",
    // which is not translated here.
    if (value.empty() || value.find(' ') != std::string_view::npos) return std::nullopt;
    // PyMOL separates several values with "+", gemmi with ",".
    std::string values(value);
    std::replace(values.begin(), values.end(), '+', ',');
    if (keyword == "chain") return "/*/" + values;
    // The single quotes belong to the suggestion, since a shell would take bare parentheses as its
    // own syntax. The result is printed for the user to type, not passed to gemmi.
    if (keyword == "resn") return "'/*/*/(" + values + ")'";
    if (keyword == "resi") return "/*/*/" + values;
    if (keyword == "name") return "/*/*/*/" + values;
    if (keyword == "elem") return "'/*/*/*/[" + values + "]'";
    return std::nullopt;
}

std::string palette_words() {
    std::string out;
    for (const NamedColour& colour : named_colours()) out += (out.empty() ? "" : ", ") + std::string(colour.name);
    return out;
}

// The options and file names one by one, each checked on its own.
std::optional<int> read_arguments(int argc, char** argv, Options& options) {
    int operands = 0;
    // Set by "--"; from then on an argument such as -x.pdb counts as a file name.
    bool only_operands = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" has size 1 and so falls through to the operands, where it stands for standard
        // input or standard output.
        if (!only_operands && arg.size() > 1 && arg[0] == '-') {
            // An option with a value: "--name VALUE" or "--name=VALUE".
            std::optional<std::string_view> value;
            // Tests whether arg is this option and, if so, fetches its value, moving i on when
            // that is the next argument. A call that does not match changes nothing, which lets
            // the else-if chain try one option after another. Options without a short form pass
            // "", which cannot equal arg, as arg has at least two characters here.
            const auto takes = [&](std::string_view short_name, std::string_view long_name) {
                if (arg == short_name || arg == long_name) {
                    // The next argument is taken whatever it looks like: "--select --strict" makes
                    // --strict the selection text. As the last argument the option still matches
                    // but value stays empty, which the branches below report.
                    if (i + 1 < argc) value = argv[++i];
                    return true;
                }
                // The "=" test keeps --colour from matching --colour-select=..., whose ninth
                // character is "-". Only the long name takes this form; -f=xyz ends as an unknown
                // option.
                if (arg.size() > long_name.size() && arg.substr(0, long_name.size()) == long_name &&
                    arg[long_name.size()] == '=') {
                    value = arg.substr(long_name.size() + 1);
                    return true;
                }
                return false;
            };
            // The option as typed, without its value, so that messages use the user's spelling:
            // --color=x gives --color.
            const std::string name(arg.substr(0, arg.find('=')));
            if (arg == "--") {
                only_operands = true;
            } else if (arg == "-h" || arg == "--help") {
                // Help ends the run at once: mistakes before it have already been reported, and
                // arguments after it are not looked at.
                std::fputs(help_text, stdout);
                return status_ok;
            } else if (arg == "-c" || arg == "--centre" || arg == "--center") {
                options.centre = true;
            } else if (arg == "--no-water") {
                options.filter.no_water = true;
            } else if (arg == "--no-hydrogens") {
                options.filter.no_hydrogens = true;
            } else if (takes("-f", "--format")) {
                if (!value) return usage_error(name + " needs a format: " + format_words());
                options.format = format_from_word(*value);
                if (!options.format) {
                    return usage_error("unknown format '" + std::string(*value) + "' (use " + format_words() + ")");
                }
            } else if (takes("", "--record")) {
                if (!value) return usage_error("--record needs a number (1 is the first record)");
                int number = 0;
                const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), number);
                // Three ways to fail: ec is set when there is no number or it does not fit an int,
                // left-over text as in "3x" leaves end short of the value's end, and 0 or -1
                // parses but is below 1.
                if (ec != std::errc() || end != value->data() + value->size() || number < 1) {
                    return usage_error("--record needs a number from 1, not '" + std::string(*value) + "'");
                }
                options.record = number;
            } else if (takes("", "--max-input-size")) {
                const std::string problem = "--max-input-size needs a number of bytes, such as 4294967296";
                if (!value) return usage_error(problem);
                std::uint64_t bytes = 0;
                const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), bytes);
                // from_chars takes no minus sign for an unsigned type, so "-1" is an error and
                // does not wrap round to a huge limit. "4GB" fails because end stops before the G.
                if (ec != std::errc() || end != value->data() + value->size() || bytes == 0) {
                    return usage_error(problem + ", not '" + std::string(*value) + "'");
                }
                options.max_input_size = bytes;
            } else if (takes("", "--split")) {
                // That the name is not empty matters later: write_every_record looks at the
                // folder's last character.
                if (!value || value->empty()) return usage_error("--split needs a folder");
                options.split = std::string(*value);
            } else if (arg == "--strict") {
                options.filter.strict = true;
            } else if (arg == "--version") {
                std::printf("molconv %s\n", MOLCONV_VERSION);
                return status_ok;
            } else if (arg == "--asymmetric-unit") {
                options.filter.asymmetric_unit = true;
            } else if (arg == "--colour-every-atom" || arg == "--color-every-atom") {
                options.filter.colour.every_atom = true;
            } else if (takes("", "--colour") || takes("", "--color")) {
                const std::string problem = name + " needs one of chain, residue, ligand or element";
                if (!value) return usage_error(problem);
                options.filter.colour.by = colour_by_from_word(*value);
                if (!options.filter.colour.by) return usage_error(problem + ", not '" + std::string(*value) + "'");
            } else if (takes("", "--colour-select") || takes("", "--color-select")) {
                const std::string problem = name + " needs a selection and a colour, such as '/*/*/(GDP):green'";
                // Splits at the last colon, so that the selection may hold one itself: "A:B:green"
                // gives the selection "A:B" and the colour "green". A missing value also yields
                // npos and shares the message.
                const std::size_t colon = value ? value->rfind(':') : std::string_view::npos;
                if (colon == std::string_view::npos) return usage_error(problem);
                const std::string selection(value->substr(0, colon));
                const auto colour = colour_from_text(value->substr(colon + 1));
                if (!colour) {
                    return usage_error("unknown colour '" + std::string(value->substr(colon + 1)) + "' (" +
                                       palette_words() + ", #rrggbb, or R,G,B from 0 to 1)");
                }
                if (const auto bad = selection_problem(selection)) {
                    return usage_error("cannot read the selection '" + selection + "': " + *bad);
                }
                options.filter.colour.selects.push_back({selection, *colour});
            } else if (takes("", "--colour-table") || takes("", "--color-table")) {
                if (!value || value->empty()) return usage_error(name + " needs a file name");
                options.colour_table = std::string(*value);
            } else if (takes("", "--around")) {
                const std::string problem = "--around needs a distance in Angstrom, such as --around=6";
                if (!value) return usage_error(problem);
                double radius = 0;
                const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), radius);
                const bool whole = ec == std::errc() && end == value->data() + value->size();
                // from_chars also accepts "inf" and "nan". The negated comparison catches nan,
                // which is not greater than 0, and isfinite catches inf.
                if (!whole || !(radius > 0) || !std::isfinite(radius)) {
                    return usage_error(problem + ", not '" + std::string(*value) + "'");
                }
                options.filter.around = radius;
            } else if (takes("", "--select")) {
                if (!value) return usage_error("--select needs a selection, such as /1/A/10-20");
                // Has to come before selection_problem, which may find nothing wrong with such
                // words when they can be read as names.
                if (const auto meant = gemmi_form(*value)) {
                    return usage_error("--select takes gemmi's syntax, /model/chain/residues/atoms: for '" +
                                       std::string(*value) + "' write --select " + *meant);
                }
                if (const auto problem = selection_problem(std::string(*value))) {
                    return usage_error("cannot read the selection '" + std::string(*value) + "': " + *problem);
                }
                options.filter.select = std::string(*value);
            } else if (takes("", "--ligand")) {
                if (!value || value->empty()) return usage_error("--ligand needs a residue name, such as GDP");
                // Names add up over repeated --ligand options, whereas a second --select replaces
                // the first.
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
    return std::nullopt;
}

// What the options ask of the format.
std::optional<int> check_format(const Options& options) {
    // Needs options.format to be set, as structure() dereferences it; both callers see to that.
    // --around is not tested here because check_together has already tied it to --select or
    // --ligand.
    if (!options.structure() && (options.filter.select || !options.filter.ligands.empty() || options.filter.no_water)) {
        return usage_error(
            "--select, --ligand and --no-water need a file of residues and chains (PDB, mmCIF, PQR, "
            "PDBQT, GRO); " +
            options.input + " is read as " + std::string(format_row(*options.format).read_as));
    }
    const auto& colour = options.filter.colour;
    // Colouring by element looks at neither residues nor chains, so it passes for every format.
    if (!options.structure() && (!colour.selects.empty() || (colour.by && *colour.by != ColourBy::element))) {
        return usage_error(
            "--colour by chain, residue or ligand and --colour-select need a file of residues and "
            "chains (PDB, mmCIF, PQR, PDBQT, GRO); " +
            options.input + " is read as " + std::string(format_row(*options.format).read_as));
    }
    return std::nullopt;
}

// What the options ask for together, and the format they leave.
std::optional<int> check_together(Options& options) {
    // Tested before "-" is turned into no output, so --split refuses an OUTPUT of "-" as well.
    if (options.split && options.output) return usage_error("--split writes into its folder: give no OUTPUT");
    if (options.split && options.record) return usage_error("--split writes every record: --record cannot go with it");
    // From here on an empty output is the one sign for standard output. This has to precede the
    // colour checks: --colour with an OUTPUT of "-" then asks for --colour-table, where otherwise
    // the table would be named "-.elements".
    if (options.output && *options.output == "-") options.output.reset();
    if (!options.format) {
        if (options.from_stdin()) return usage_error("standard input needs --format (" + format_words() + ")");
        // May stay empty when the name tells nothing; settle_format then decides from the content.
        options.format = format_from_name(options.input);
    }
    if (options.filter.around && !options.filter.select && options.filter.ligands.empty()) {
        return usage_error("--around keeps what lies around the atoms of --select or --ligand: give one of them");
    }
    if (options.filter.colour.asked() && options.split) {
        return usage_error("--colour writes one element table for one molecule file: --split cannot go with it");
    }
    if (options.colour_table && !options.filter.colour.asked()) {
        return usage_error("--colour-table names the table of --colour or --colour-select: give one of them");
    }
    // After this test colour_table_name has a name to give whenever colours are asked for.
    // write_one_record relies on that: without a table name it writes the atoms with their codes
    // unchanged.
    if (options.filter.colour.asked() && !options.output && !options.colour_table) {
        return usage_error("--colour writes its element table beside OUTPUT: give OUTPUT, or --colour-table=FILE");
    }
    if (options.format) {
        if (const auto status = check_format(options)) return status;
    }
    // Both files to be written are held against the input, through links too, since writing either
    // could destroy what is still to be read. Standard input has no path to compare.
    for (const auto& other : {options.output, colour_table_name(options)}) {
        if (other && !options.from_stdin() && same_file(options.input, *other)) {
            return usage_error("the output file " + *other + " is also the input file");
        }
    }
    // Compared as text, because neither file need exist yet and same_file answers false for a
    // missing one.
    if (const auto table = colour_table_name(options); table && options.output && *table == *options.output) {
        return usage_error("the element table " + *table + " cannot also be OUTPUT");
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> read_command_line(int argc, char** argv, Options& options) {
    if (const auto status = read_arguments(argc, argv, options)) return status;
    return check_together(options);
}

std::optional<int> settle_format(Options& options, TextInput& input) {
    // Worked out even when the format is already known, because the PDB case below compares the
    // two.
    const std::optional<Format> seen = format_from_content(input.peek(sniffed_bytes));
    if (!options.format) {
        if (!seen) return unknown_format(options);
        options.format = seen;
        std::fprintf(stderr, "molconv: note: %s is read as %s, as its first lines show (%s)\n", options.input.c_str(),
                     std::string(format_row(*seen).read_as).c_str(), std::string(format_signs(*seen)).c_str());
        // check_together skips the format checks while the format is unset, so they are made up
        // for here.
        return check_format(options);
    }
    // Holds for an explicit --format pdb too, and only warns: the file is still read as PDB.
    // Content that shows no known format passes without a word.
    if (*options.format == Format::pdb && seen && *seen != Format::pdb) {
        const std::string word(words(format_row(*seen).words).front());
        std::fprintf(stderr, "molconv: warning: %s looks like %s, not PDB (%s); molconv -f %s %s reads it as one\n",
                     options.input.c_str(), std::string(format_row(*seen).a_file).c_str(),
                     std::string(format_signs(*seen)).c_str(), word.c_str(), options.input.c_str());
    }
    return std::nullopt;
}

int unknown_format(const Options& options) {
    return usage_error("cannot tell the format of " + options.input + " from its extension (" + format_extensions() +
                       "); name it with --format");
}

// A name from --colour-table wins; otherwise the table goes beside OUTPUT, so x.mol gives
// x.mol.elements. Both the checks above and write_one_record ask this function, so the name
// checked is the name written. Call it for writing only after check_together has cleared an OUTPUT
// of "-".
std::optional<std::string> colour_table_name(const Options& options) {
    if (!options.filter.colour.asked()) return std::nullopt;
    if (options.colour_table) return options.colour_table;
    if (options.output) return *options.output + ".elements";
    return std::nullopt;
}

}  // namespace molconv
