// molconv: turns an XYZ, PDB, mmCIF or MDL molfile/SDF molecule into the
// records molray reads ("code x y z"). Records go to the output, every
// message to standard error, so `molconv x.pdb > x.mol` never mixes the two;
// with --split, standard output carries only the names of the files written.

#include <cstdio>
#include <new>
#include <string>

#include "tools/molconv/input_file.h"
#include "tools/molconv/options.h"
#include "tools/molconv/output_files.h"
#include "tools/molconv/readers.h"
#include "tools/molconv/safe_write.h"

using namespace molconv;

namespace {

int convert(int argc, char** argv) {
    // 1. The command line, checked whole.
    Options options;
    if (const auto status = read_command_line(argc, argv, options)) return *status;

    // 2. The input, opened before any output file is touched.
    TextInput input;
    if (const auto status = open_input_file(options, input)) return *status;
    if (const auto status = settle_format(options, input)) return *status;

    // 3. Its records, filtered as they are read: every record to its own
    // file, or the one asked for.
    const std::string shown = options.from_stdin() ? std::string("standard input") : options.input;
    if (options.split) return write_every_record(options, input, shown);
    return write_one_record(options, input, shown);
}

}  // namespace

int main(int argc, char** argv) {
    // 0. A signal removes the temporary output file, then ends the run.
    catch_interruptions();
    // Memory that runs out ends the run before its output is written, or
    // with the temporary file removed: what was there before stays.
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fputs("molconv: out of memory\n", stderr);
        return 1;
    }
}
