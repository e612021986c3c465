#include "input/atomic_data.h"

#include <cstdio>

#include "driver/input_files.h"
#include "driver/scene.h"
#include "input/number_scanner.h"

namespace molray {

void read_atom_data(const std::string& arg) {
    const std::string name = arg.size() > 2 ? arg.substr(2) : std::string();
    std::FILE* file = open_input_file(name);
    if (file == nullptr) {
        std::printf("cannot open %s !\n", name.c_str());
        std::printf("\nTHE ATOMIC DATA FILE IS NOT IN THE PRESENT");
        std::printf(" DIRECTORY.....\n");
        std::printf("....Using the default radius and color values \n");
        return;
    }
    std::printf("%s is opened for radius and color attributes !\n", name.c_str());

    // Records "%c%lf%lf%lf%lf\n", found by position alone: the letter is
    // dropped unread, so a file that starts with a blank reads one record late.
    struct Element {
        double& radius;
        Color& color;
    };
    const Element elements[] = {
        {hydrogen_radius, h_color}, {carbon_radius, c_color},     {nitrogen_radius, n_color},
        {oxygen_radius, o_color},   {phosphorus_radius, p_color}, {sulfur_radius, s_color},
    };
    Scanner in(file);
    for (const Element& e : elements) {
        RecordRead record(in);
        record.letter();
        record.real(e.radius);
        record.real(e.color.r);
        record.real(e.color.g);
        record.real(e.color.b);
        record.skip_white();
    }
    std::fclose(file);
}

}  // namespace molray
