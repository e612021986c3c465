#include "input/molecule_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "input/input_files.h"
#include "input/number_scanner.h"
#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

void get_sphere_vals() {
    // 1. Clear codes and centres; colours belong to the binding.
    for (Sphere& s : spherray) {
        s.code = 0;
        s.center = {0, 0, 0};
    }
    // 2. Open.
    std::FILE* file = open_input_file(filename1);
    if (file == nullptr) {
        // A directory opens, and is refused after; errno does not say so then.
        const int error = is_directory(filename1) ? EISDIR : errno;
        std::printf("cannot open %s !\n", filename1.c_str());
        std::printf("\nMAKE SURE THE FILE SPECIFIED IS IN THE PRESENT");
        std::printf(" DIRECTORY.....\n");
        // The message above is the one scripts read; the reason is for the
        // person, wherever the file was looked for.
        std::fflush(stdout);
        std::fprintf(stderr, "molray: cannot open the molecule file '%s' (%s)\n", filename1.c_str(),
                     std::strerror(error));
        filehere = 0;
        return;
    }
    // 3. Records "%d%lf%lf%lf", up to max_atoms of them. A field that is not
    //    a number stalls every later read at the same character, so once a
    //    read has taken no character at all, every read after it would find
    //    the same and fill nothing: the loop stops there instead of running
    //    out its reads. The table holds every record the loop reached.
    Scanner in(file);
    std::size_t stored = 0;
    for (std::int64_t i = 0; i < max_atoms; ++i) {
        Sphere s{0, {0, 0, 0}, {0, 0, 0}};
        if (stored < spherray.size()) s.color = spherray[stored].color;
        const std::uint64_t before = in.taken();
        RecordRead record(in);
        long long code = 0;
        // A code beyond 16 bits stays an unknown element: clamping can never
        // turn it into 0, the end of the molecule, or into a known code.
        if (record.integer(code)) s.code = clamp_i16(code);
        record.real(s.center.x);
        record.real(s.center.y);
        record.real(s.center.z);
        if (record.result() == RecordRead::end_of_file) break;
        if (stored < spherray.size()) {
            spherray[stored] = s;
        } else {
            spherray.push_back(s);
        }
        ++stored;
        if (in.taken() == before) break;
    }
    spherray.resize(stored);
    // The table grew by doubling: what it holds beyond the atoms would stay
    // for the whole run, beside the tables that the atoms size later. The
    // copy comes while nothing else is held, far below the run's peak.
    if (spherray.capacity() != stored) spherray.shrink_to_fit();
    if (!close_input_file(file, filename1)) filehere = 0;
}

}  // namespace molray
