#include "input/atomic_data.h"

#include <cstdio>

#include "input/data_file.h"
#include "input/input_files.h"
#include "input/number_scanner.h"
#include "input/switch_value.h"
#include "scene/elements.h"
#include "scene/scene.h"

namespace molray {

bool read_atom_data(const std::string& arg) {
    std::FILE* file = open_data_file(arg, "ATOMIC", "radius and color", "radius and color");
    if (file == nullptr) return true;  // the run goes on with the values in force

    // Records "%c%lf%lf%lf%lf\n", found by position alone: the letter is
    // dropped unread, so a file that starts with a blank reads one record late.
    Scanner in(file);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        RecordRead record(in);
        record.letter();
        record.real(e.radius);
        record.real(e.color.r);
        record.real(e.color.g);
        record.real(e.color.b);
        record.skip_white();
        // The letter alone sets nothing.
        if (record.result() >= 2) set_by_atomic_data[i] = true;
    }
    return close_input_file(file, switch_value(arg));
}

}  // namespace molray
