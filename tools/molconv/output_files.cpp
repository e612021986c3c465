/*
 * Writes the converted molecules: either one chosen record to OUTPUT or standard output, or every
 * readable record to its own file in a folder. Both ways pass a callback to read_filtered_records;
 * the first keeps a single record and writes after the reading has ended, the second writes inside
 * the callback. An error held in a record concerns that record alone, while an error returned by
 * the reader ends the input. Messages go to standard error, which leaves standard output to the
 * records or the list of file names.
 */
#include "tools/molconv/output_files.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "tools/molconv/colour_table.h"
#include "tools/molconv/input_file.h"
#include "tools/molconv/readers.h"
#include "tools/molconv/safe_write.h"

namespace molconv {

namespace {

// The flush makes a failure such as a full disk show here, where it can still change the exit
// status, and not when the buffer is emptied at exit. Empty text counts as written.
bool write_all(std::FILE* file, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
           std::ferror(file) == 0;
}

// The pointer goes to %s, so the texts in the format rows must end in a null character and outlive
// the call.
const char* record_word(Format format, bool plural) {
    const FormatRow& row = format_row(format);
    return (plural ? row.records : row.record).data();
}

// A line number of 0 or less means the error belongs to no line, and the name is then printed
// without one.
void report(const std::string& shown, const ReadError& error, const std::string& where) {
    if (error.line > 0) {
        std::fprintf(stderr, "molconv: %s:%d: %s%s\n", shown.c_str(), error.line, error.reason.c_str(), where.c_str());
    } else {
        std::fprintf(stderr, "molconv: %s: %s%s\n", shown.c_str(), error.reason.c_str(), where.c_str());
    }
}

void warn_left_out(const std::string& shown, const Record& record, const std::string& where) {
    // The caller must have checked that left_out is set. It holds the first atom's reason only;
    // left_out_count gives the total.
    const ReadError& first = *record.left_out;
    // Built by appending: g++ 12 gives a false -Wrestrict warning for ":" + s.
    std::string line;
    if (first.line > 0) line.append(1, ':').append(std::to_string(first.line));
    std::fprintf(stderr, "molconv: warning: %s%s: %s; left out, %zu in all%s (--strict makes this an error)\n",
                 shown.c_str(), line.c_str(), first.reason.c_str(), record.left_out_count, where.c_str());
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
    // Two records titled "aspirin" as numbers 1 and 2 become aspirin.mol and 0002.mol. The title
    // is inserted into taken_ as part of the test, so a name is claimed the moment it is found
    // free.
    std::string name(const Record& record, std::size_t number) {
        if (const auto title = safe_file_name(record.title); title && taken_.insert(*title + ".mol").second) {
            return *title + ".mol";
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%04zu", number);
        std::string candidate = std::string(digits) + ".mol";
        // A title can look like a number: if an earlier record was titled "0002", an untitled
        // record 2 becomes 0002-2.mol.
        for (int again = 2; !taken_.insert(candidate).second; ++again) {
            candidate = std::string(digits) + "-" + std::to_string(again) + ".mol";
        }
        return candidate;
    }

  private:
    std::set<std::string> taken_;
};

// Records written under a structure file's name are taken for one by the
// next program, and by the user.
std::optional<std::string> output_name_warning(const std::string& name) {
    const auto format = format_from_name(name);
    if (!format) return std::nullopt;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    std::string base = name.substr(name.find_last_of('/') + 1);
    const std::size_t dot = base.find_last_of('.');
    std::string extension = base.substr(dot);
    std::string lower;
    for (const char c : extension) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ".mol") return std::nullopt;
    if (lower == ".gz") {
        // Takes in the extension before .gz as well, so x.pdb.gz is reported as .pdb.gz.
        base.resize(dot);
        extension = base.substr(base.find_last_of('.')) + extension;
    }
    return name + " is named as a structure file (" + extension +
           "), but what molconv writes is molray's records (\"code x y z\"), which no other program reads; "
           "molray takes any name, and .mol is the usual one";
}

}  // namespace

int write_one_record(const Options& options, TextInput& input, const std::string& shown) {
    // The one record asked for, and how many there are; the others are only
    // counted.
    const std::size_t wanted = options.record ? static_cast<std::size_t>(*options.record) : 1;
    std::size_t count = 0;
    Record record;
    // The reading goes on past the wanted record to get the full count. An error the reader
    // returns later therefore fails the run even when the wanted record was already found, and
    // nothing is written.
    const auto unread = read_filtered_records(input, options, shown, [&](Record&& read) {
        if (++count == wanted) record = std::move(read);
    });
    if (unread) {
        report(shown, *unread, std::string());
        return status_unreadable;
    }
    // Also catches an input without records, where count is 0 and wanted is at least 1.
    if (wanted > count) {
        std::fprintf(stderr, "molconv: %s has %zu %s; there is no %s %zu\n", shown.c_str(), count,
                     record_word(*options.format, count != 1), record_word(*options.format, false), wanted);
        return status_unreadable;
    }
    if (record.error) {
        report(shown, *record.error,
               count > 1 ? " (" + std::string(record_word(*options.format, false)) + " " + std::to_string(wanted) + ")"
                         : std::string());
        return status_unreadable;
    }
    if (count > 1 && !options.record) {
        std::fprintf(stderr,
                     "molconv: note: %s has %zu %s; this is the first (--record N picks another, --split DIR "
                     "writes each to its own file)\n",
                     shown.c_str(), count, record_word(*options.format, true));
    }

    // What was read otherwise than the file says; centring, and what molray
    // will make of the molecule.
    if (record.left_out) warn_left_out(shown, record, std::string());
    for (const std::string& note : record.notes) std::fprintf(stderr, "molconv: note: %s\n", note.c_str());
    if (options.output) {
        if (const auto warning = output_name_warning(*options.output)) {
            std::fprintf(stderr, "molconv: warning: %s\n", warning->c_str());
        }
    }
    // Has to come before the atoms are copied into coded, or a coloured molecule would be written
    // uncentred.
    if (options.centre) centre_on_centroid(record.atoms);
    const auto table = colour_table_name(options);
    for (const std::string& warning : drawing_warnings(record.atoms, table.has_value())) {
        std::fprintf(stderr, "molconv: warning: %s\n", warning.c_str());
    }

    // With --colour, the codes of (element, group) and their table, which
    // is written first: a molecule file is never left without its table.
    std::vector<Atom> coded;
    if (table) {
        const auto coding = colour_coding(record);
        if (!coding) {
            std::fprintf(stderr,
                         "molconv: %s: the colour groups need more codes than molecule files hold (%d pairs of "
                         "element and group, codes 119 to %d)\n",
                         shown.c_str(), last_colour_code - 118, last_colour_code);
            return status_unreadable;
        }
        if (const auto problem = write_file_safely(*table, coding->table)) {
            std::fprintf(stderr, "molconv: cannot write %s: %s\n", table->c_str(), problem->c_str());
            return status_unreadable;
        }
        coded = record.atoms;
        // The codes run parallel to the atoms, one for each index. Only the copy is changed, so
        // record.atoms keeps its own codes.
        for (std::size_t i = 0; i < coded.size(); ++i) coded[i].code = coding->codes[i];
        std::fprintf(stderr, "molconv: element table for %zu colour %s written to %s (molray --elements=%s)\n",
                     record.groups.size(), record.groups.size() == 1 ? "group" : "groups", table->c_str(),
                     table->c_str());
    }

    // The records, complete or not at all.
    const std::string records_out = records_text(table ? coded : record.atoms);
    if (!options.output) {
        if (!write_all(stdout, records_out)) {
            std::fprintf(stderr, "molconv: cannot write to standard output: %s\n", std::strerror(errno));
            return status_unreadable;
        }
    } else if (const auto problem = write_file_safely(*options.output, records_out)) {
        std::fprintf(stderr, "molconv: cannot write %s: %s\n", options.output->c_str(), problem->c_str());
        return status_unreadable;
    }
    if (count > 1) {
        std::fprintf(stderr, "molconv: %zu atoms read from %s (%s %zu of %zu)\n", record.atoms.size(), shown.c_str(),
                     record_word(*options.format, false), wanted, count);
    } else {
        std::fprintf(stderr, "molconv: %zu atoms read from %s\n", record.atoms.size(), shown.c_str());
    }
    return status_ok;
}

int write_every_record(const Options& options, TextInput& input, const std::string& shown) {
    const std::string& dir = *options.split;
    // mkdir makes one level only, so the parent folder must exist.
    if (!is_directory(dir) && mkdir(dir.c_str(), 0777) != 0) {
        std::fprintf(stderr, "molconv: cannot make the folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return status_unreadable;
    }
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    Namer namer;
    std::size_t count = 0;
    std::size_t failed = 0;
    const auto unread = read_filtered_records(input, options, shown, [&](Record&& record) {
        // Failed records are counted too, so a file's number is the record's place in the input.
        const std::size_t number = ++count;
        const std::string where =
            " (" + std::string(record_word(*options.format, false)) + " " + std::to_string(number) + ")";
        if (record.error) {
            report(shown, *record.error, where);
            // Returning from the callback skips this record only; the next one is still handed
            // over.
            ++failed;
            return;
        }
        const std::string path = prefix + namer.name(record, number);
        if (record.left_out) warn_left_out(shown, record, where);
        for (const std::string& note : record.notes) {
            std::fprintf(stderr, "molconv: note: %s: %s\n", path.c_str(), note.c_str());
        }
        if (options.centre) centre_on_centroid(record.atoms);
        for (const std::string& warning : drawing_warnings(record.atoms)) {
            std::fprintf(stderr, "molconv: warning: %s: %s\n", path.c_str(), warning.c_str());
        }
        if (const auto problem = write_file_safely(path, records_text(record.atoms))) {
            std::fprintf(stderr, "molconv: cannot write %s: %s\n", path.c_str(), problem->c_str());
            ++failed;
            return;
        }
        // One line a file, flushed, so that a reader of the pipe can start on it.
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    });
    // What could not be read ends the file; the records before it stay written.
    if (unread) {
        report(shown, *unread, std::string());
        // The unreadable rest counts as one more, failed record: three files written before it are
        // reported as 3 of 4.
        ++count;
        ++failed;
    }
    std::fprintf(stderr, "molconv: %zu of %zu %s of %s written to %s\n", count - failed, count,
                 record_word(*options.format, count != 1), shown.c_str(), dir.c_str());
    // The stream's error flag stays set, so one test here covers every file name printed above.
    if (std::ferror(stdout)) {
        std::fprintf(stderr, "molconv: cannot write to standard output\n");
        return status_unreadable;
    }
    return failed == 0 ? status_ok : status_unreadable;
}

}  // namespace molconv
