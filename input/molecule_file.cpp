#include "input/molecule_file.h"

#include <algorithm>
#include <cstdio>

#include "input/input_files.h"
#include "scene/numeric.h"
#include "scene/scene.h"
#include "input/number_scanner.h"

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
        std::printf("cannot open %s !\n", filename1.c_str());
        std::printf("\nMAKE SURE THE FILE SPECIFIED IS IN THE PRESENT");
        std::printf(" DIRECTORY.....\n");
        filehere = 0;
        return;
    }
    // 3. Records "%d%lf%lf%lf" straight into the table. A field that is not a
    //    number stalls every later read at the same character, so the loop
    //    runs out its atom_limit reads without filling another entry.
    Scanner in(file);
    const std::size_t limit = std::min(static_cast<std::size_t>(atom_limit), spherray.size());
    for (std::size_t i = 0; i < limit; ++i) {
        Sphere& s = spherray[i];
        RecordRead record(in);
        long long code = 0;
        // A code beyond 16 bits stays an unknown element: clamping can never
        // turn it into 0, the end of the molecule, or into a known code.
        if (record.integer(code)) s.code = clamp_i16(code);
        record.real(s.center.x);
        record.real(s.center.y);
        record.real(s.center.z);
        if (record.result() == RecordRead::end_of_file) break;
    }
    if (!close_input_file(file, filename1)) filehere = 0;
}

}  // namespace molray
