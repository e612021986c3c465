#pragma once

#include <string>
#include <string_view>

// Advice for a person at the console. It goes to standard error only, after
// the run's own message on standard output, so that scripts reading standard
// output see exactly what they always saw.
namespace molray {

/// After "invalid parameter on command line": names the argument and shows
/// the switch that was probably meant.
void explain_not_a_switch(const std::string& arg);

/// After "invalid switch.": names the argument and lists the letters. Says
/// nothing for a switch with a known letter.
void explain_unknown_switch(const std::string& arg);

/// Says nothing unless the molecule file is a regular file whose text is a
/// format molray does not read (XYZ, PDB, mmCIF, an MDL molfile or SDF, or
/// anything compressed with gzip); then names the format and the molconv
/// command that converts it.
void explain_molecule_format(const std::string& filename);

/// Says nothing unless the image name promises another format than the file
/// holds: a Targa image (`png` false) named .png, .jpg, .jpeg or .gif, where
/// it says to add --png for a PNG or how to convert it to one; or a PNG image
/// (`png` true) named .tga, where it says to leave --png out for Targa.
void explain_image_name(const std::string& filename, bool png = false);

}  // namespace molray
