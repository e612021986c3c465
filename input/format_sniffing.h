// Telling a molecule file of another format from its first lines and its
// name, so that the console can say what the file is and how to convert it.
#pragma once

#include <string>
#include <string_view>

namespace molray {

/// The formats of structure files that molconv converts and molray does not
/// read.
enum class ForeignFormat {
    none,     // none of these: a molecule file, or text molray reads as well as it can
    pdb,      // PDB records
    pqr,      // PDB-like records with charge and radius, named .pqr
    pdbqt,    // PDB-like records with charge and atom type, named .pdbqt
    mmcif,    // a CIF data block of a macromolecule (mmCIF: "_atom_site.")
    cif,      // a CIF data block of a small molecule ("_atom_site_fract_x", "_cell_length_a")
    molfile,  // an MDL molfile
    sdf,      // several molfiles, each ended by $$$$
    xyz,      // an atom count, a comment, then "symbol x y z"
    mol2,     // Tripos records
    gro,      // a GROMACS coordinate file
};

/// What a molecule file looks like: its format, and whether it came
/// compressed with gzip. A compressed file's format is told by the name
/// under the .gz, none when the name does not say.
struct SniffedFormat {
    ForeignFormat format = ForeignFormat::none;
    bool gzip = false;
};

/// What the file named `name`, whose first bytes are `head`, looks like.
SniffedFormat sniff_format(std::string_view head, std::string_view name = {});

/// sniff_format of the first bytes of the file `filename`. None, and the
/// file not opened, unless it is a regular file: a pipe or a device was read
/// by the run already.
SniffedFormat sniff_format_of_file(const std::string& filename);

/// Which a data file of a /F or /C switch is, by its first records.
enum class DataFileKind {
    unknown,    // neither, or too short to tell
    atomic,     // records of a letter and four numbers: radius and colour
    attribute,  // records of a label word and three or seven numbers: view, ambient, lights
};

/// What the data file whose first bytes are `head` looks like.
DataFileKind sniff_data_file(std::string_view head);

/// sniff_data_file of the first bytes of the file `filename`; unknown, and
/// the file not opened, unless it is a regular file.
DataFileKind sniff_data_file_of_file(const std::string& filename);

}  // namespace molray
