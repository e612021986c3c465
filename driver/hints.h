// Advice for a person at the console. It goes to standard error only, after
// the run's own message on standard output, so that scripts reading standard
// output see exactly what they always saw.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/switch_table.h"

namespace molray {

/// After "invalid parameter on command line": names the argument and shows
/// the switch that was probably meant.
void explain_not_a_switch(const std::string& arg);

/// Says nothing unless an /F file set an element that the element table of
/// --elements lists too; then names those elements, once.
void explain_overruled_atomic_data();

/// After "invalid switch.": names the argument and lists the letters. Says
/// nothing for a switch with a known letter.
void explain_unknown_switch(const std::string& arg);

/// Says nothing unless args[i] is a value cut from its switch: a path or word
/// after a switch with an empty value ("/T /tmp/x.tga"), or a bare absolute
/// path, which is read as a switch ("/tmp/x.tga" is /t with "mp/x.tga"). Then
/// names the trap and the command meant, and returns true.
bool explain_value_apart(const std::vector<std::string>& args, std::size_t i);

/// After the echo of a size or angle switch whose value has no leading whole
/// number: says so, and that the size or angle stays `kept`.
void explain_not_a_whole_number(const std::string& arg, Setting setting, long long kept);

/// After the messages of a /F or /C file that cannot be opened: says which
/// values are used instead, the built-in ones or those of `earlier`, the
/// last file of that switch that was read (empty for none).
void explain_unopened_data_file(const std::string& arg, const std::string& earlier);

/// After the messages of a /F or /C file that was opened: says nothing
/// unless the file looks like the other switch's data file, whose records
/// the reader would take for its own; then names the switch meant.
void explain_data_file_kind(const std::string& arg, Setting setting);

/// After the usage line of a run without arguments: one whole command to
/// start from, with an example molecule where one is installed beside the
/// program.
void explain_first_command();

/// Says nothing unless the molecule file is a regular file whose text is a
/// format molray does not read (XYZ, PDB, mmCIF, an MDL molfile or SDF, or
/// anything compressed with gzip); then names the format and the molconv
/// command that converts it.
void explain_molecule_format(const std::string& filename);

/// Says nothing unless the image name promises another format than the file
/// holds. A Targa image (`png` false) named .png: says to add --png; named
/// for another image format (.jpg, .tiff, .webp, .pdf ...): says that the
/// file holds a Targa image all the same, and how to make a PNG. A PNG image
/// (`png` true) named .tga: says that --png made it one.
void explain_image_name(const std::string& filename, bool png = false);

}  // namespace molray
