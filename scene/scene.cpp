/*
 * Holds the storage behind the scene's global tables and the function that resets them. An
 * initializer at the end of the namespace runs that reset during start-up, and later calls start a
 * fresh scene. The ordinary tables are shared by all threads, while t, inted and the cosine arrays
 * exist once per thread, so a reset reaches only the calling thread's copies. size_work_tables
 * depends on num_spheres and bonds, so it must follow any change to either.
 */
#include "scene/scene.h"

namespace molray {

double width;
double height;
Vec3 viewer;
std::array<std::int16_t, 3> xyz_rotation;
double multk;
// Being 16-bit, this bounds scale_view: the default 700 times 46 is 32200 and fits, while times 47
// is 32900 and gives too_deep.
std::int16_t inscreen;

std::string filename1;
std::string filename3;
std::string width1;
std::string height1;
std::string xrot;
std::string yrot;
std::string zrot;
std::FILE* file3;
std::int16_t filehere;
std::vector<FileId> input_files;

double hydrogen_radius;
double carbon_radius;
double oxygen_radius;
double nitrogen_radius;
double phosphorus_radius;
double sulfur_radius;
Color h_color;
Color c_color;
Color n_color;
Color o_color;
Color p_color;
Color s_color;
std::array<bool, 6> set_by_atomic_data;

// Indexed directly by element code, so a reset makes 118 + 1 = 119 entries.
std::vector<ElementEntry> element_table;

std::int16_t num_lights;
Vec3 light_s1, light_s2, light_s3, light_s4, light_s5;
Color light_i1, light_i2, light_i3, light_i4, light_i5;
// Null after a reset; point_light_tables must run before anything dereferences these entries.
std::array<const Vec3*, max_lights> light_sptr;
std::array<const Color*, max_lights> light_iptr;
// By default only the first weight is nonzero, although num_lights is 5.
std::array<double, max_lights> ff;
Color ambient_l;

std::int32_t max_atoms;
std::vector<Sphere> spherray;
std::int32_t num_spheres;
std::vector<double> sph_radius;
// These point into spherray's own storage, so growing spherray after they are set can leave them
// dangling.
std::vector<const Vec3*> sph_cptr;
std::vector<const Color*> kd_ptr;
std::vector<double> n;
std::vector<double> ks;

Style style;
std::vector<double> sph_covalent;
std::vector<Bond> bonds;
double bond_radius;

Color background;
bool parallel_view;
std::int32_t fog_percent;

bool cast_shadows;
std::int32_t ao_samples;

namespace {
thread_local std::vector<double> root_storage;  // what t views
}  // namespace
thread_local constinit std::span<double> t{};
thread_local constinit std::int32_t inted = 0;
thread_local constinit std::array<double, max_lights> cos_theta{};
thread_local constinit std::array<double, max_lights> cos_phi{};

// Pointer tables are cleared together with spherray, which they refer into. file3 is set to null
// without being closed, so closing it is up to the caller.
void load_scene_defaults() {
    width = 400.0;
    height = 400.0;
    viewer = {0, 0, 0};
    xyz_rotation = {0, 0, 0};
    multk = 0.0;
    inscreen = 700;

    filename1.clear();
    filename3.clear();
    width1.clear();
    height1.clear();
    xrot.clear();
    yrot.clear();
    zrot.clear();
    file3 = nullptr;
    filehere = 1;
    input_files.clear();

    hydrogen_radius = 0.5;
    carbon_radius = 1.0;
    oxygen_radius = 1.0;
    nitrogen_radius = 1.0;
    phosphorus_radius = 1.0;
    sulfur_radius = 1.0;
    h_color = {0, 1, 0};
    c_color = {1, 0, 0};
    n_color = {0, 0, 1};
    o_color = {1, 1, 0};
    p_color = {1, 0, 1};
    s_color = {0, 1, 1};
    set_by_atomic_data.fill(false);

    element_table.assign(max_element_code + 1, ElementEntry{false, 0.0, {0, 0, 0}, no_covalent_radius});

    num_lights = 5;
    light_s1 = {0, 0, 1000};
    light_s2 = {1000, 0, 1100};
    light_s3 = {0, 0, 1000};
    light_s4 = {0, 0, 1000};
    light_s5 = {0, 0, 1000};
    light_i1 = light_i2 = light_i3 = light_i4 = light_i5 = {1, 1, 1};
    light_sptr.fill(nullptr);
    light_iptr.fill(nullptr);
    ff = {0.55, 0, 0, 0, 0};
    ambient_l = {0.15, 0.15, 0.15};

    max_atoms = 200;
    spherray.clear();
    num_spheres = 0;
    sph_radius.clear();
    sph_cptr.clear();
    kd_ptr.clear();
    n.assign(1, 20.0);
    ks.assign(1, 0.9);

    style = Style::spacefill;
    sph_covalent.clear();
    bonds.clear();
    bond_radius = 0.0;

    background = {0, 0, 0};
    parallel_view = false;
    fog_percent = 0;

    cast_shadows = false;
    ao_samples = 0;

    t = {};
    inted = 0;
    cos_theta.fill(0.0);
    cos_phi.fill(0.0);
}

// With 3 spheres and 1 bond, t gets 4 entries, and the bond's root is at index 3.
void size_work_tables() {
    // A root for every object: the spheres, then the bonds.
    root_storage.assign(std::size_t(num_spheres) + bonds.size(), 0.0);
    // The assignment above may move the storage, so the view is taken again after it; older copies
    // of t may dangle.
    t = root_storage;
}

namespace {
// Defined after every table, so the tables are set before any other code runs.
const bool scene_defaults_loaded = (load_scene_defaults(), true);
}  // namespace

}  // namespace molray
