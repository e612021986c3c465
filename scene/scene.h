// The program-wide scene tables and the records they are made of. Every table
// is declared here, in the order scene.cpp defines it, and named once more in
// MOLRAY_SCENE_TABLES below; load_scene_defaults() in scene.cpp is the one
// place that gives their initial values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace molray {

struct Vec3 {
    double x, y, z;
};

struct Color {
    double r, g, b;  // 0 none, 1 full; not limited until the pixel is written
};

struct IntPoint {
    std::int16_t x, y, z;
};

struct Sphere {
    std::int16_t code;  // element code; 0 ends the molecule
    Vec3 center;        // molecule units as read, scene space once placed
    Color color;        // copied from the element by the binding
};

struct Ray {
    IntPoint origin;
    Vec3 dir;  // unit length
};

// Which file a name refers to: device and inode, so that two names, a link
// or a relative and an absolute path of one file compare equal.
struct FileId {
    std::uint64_t device, inode;
};

// A covalent radius an element does not have: it makes no bonds.
inline constexpr double no_covalent_radius = -1.0;

// What the element table of --elements gives an element.
struct ElementEntry {
    bool listed;  // the table names the element; only then do the others count
    double radius;
    Color color;
    double covalent = no_covalent_radius;  // molecule units, for the bonds of --style
};

// How --style draws the atoms: as spheres alone, or with their bonds.
enum class Style : std::uint8_t { spacefill, ball_and_stick, sticks };

// A bond between atoms i < j, by their indices.
struct Bond {
    std::int32_t i, j;
};

struct Hit {
    IntPoint point;       // truncated hit point
    Vec3 normal;          // point minus centre, not normalised
    std::int32_t object;  // index among the objects a ray can meet (the spheres first), or -1
    // The sphere whose colour and constants the hit takes where that is not
    // the object itself (a bond's, one of its atoms); -1 for the object's own.
    std::int32_t material = -1;
};

inline constexpr std::size_t max_lights = 5;
inline constexpr std::size_t max_element_code = 118;    // the last element of the element table
inline constexpr std::int32_t max_ao_samples = 1024;    // the most directions --ao=N may ask for
inline constexpr std::int32_t default_ao_samples = 64;  // those of --ao alone

// Image and view
extern double width;                              // pixels
extern double height;                             // pixels
extern Vec3 viewer;                               // the eye
extern std::array<std::int16_t, 3> xyz_rotation;  // degrees about x, y, z
extern double multk;                              // molecule units to pixels
extern std::int16_t inscreen;                     // molecule origin lies at z = -inscreen

// Command-line texts, file names and files; held whole, whatever their length
extern std::string filename1;  // molecule file
extern std::string filename3;  // the output image file (/T): Targa, or PNG
extern std::string width1;     // value texts of the last size and angle switches, as typed
extern std::string height1;
extern std::string xrot;
extern std::string yrot;
extern std::string zrot;
extern std::FILE* file3;                 // the open output file
extern std::int16_t filehere;            // 0 once the molecule file failed to open or to read
extern std::vector<FileId> input_files;  // every input file opened so far, each once

// Element tables; elements.h lists them with their codes
extern double hydrogen_radius;
extern double carbon_radius;
extern double oxygen_radius;
extern double nitrogen_radius;
extern double phosphorus_radius;
extern double sulfur_radius;
extern Color h_color;
extern Color c_color;
extern Color n_color;
extern Color o_color;
extern Color p_color;
extern Color s_color;
extern std::array<bool, 6> set_by_atomic_data;  // an /F file set the element, in elements.h's order

// The element table of --elements, read before the banner. By element
// code, entry 0 unused: codes 1 .. max_element_code always, and up to the
// largest code a table line names, so that codes above the elements cost
// nothing until a table gives them a radius and colour. The largest code
// is the largest a molecule file holds.
inline constexpr std::size_t max_table_code = std::numeric_limits<decltype(Sphere::code)>::max();
extern std::vector<ElementEntry> element_table;

// Lights and ambient light
extern std::int16_t num_lights;                                 // lights the shading visits
extern Vec3 light_s1, light_s2, light_s3, light_s4, light_s5;   // positions
extern Color light_i1, light_i2, light_i3, light_i4, light_i5;  // intensities
extern std::array<const Vec3*, max_lights> light_sptr;          // entry i refers to light_s(i+1)
extern std::array<const Color*, max_lights> light_iptr;         // entry i refers to light_i(i+1)
extern std::array<double, max_lights> ff;                       // weight of each light
extern Color ambient_l;

// Per-sphere tables, sized by the atoms read, never by the limit; entries
// 0 .. num_spheres - 1 are in use. spherray holds every record the reader
// stored, up to and past the first code 0; the binding sizes the others to
// num_spheres, but n and ks keep at least entry 0, which the attribute data
// file sets.
extern std::int32_t max_atoms;        // records the molecule reader takes at most: 200 unless --atoms
extern std::vector<Sphere> spherray;  // atoms in file order
extern std::int32_t num_spheres;      // 0 .. max_atoms
extern std::vector<double> sph_radius;
extern std::vector<const Vec3*> sph_cptr;  // refers to spherray[i].center
extern std::vector<const Color*> kd_ptr;   // refers to spherray[i].color
extern std::vector<double> n;              // Phong exponent
extern std::vector<double> ks;             // specular coefficient

// Bonds, drawn by --style; without it there are none and the tables stay
// empty, so a spacefill run costs no memory for them.
extern Style style;                       // spacefill unless --style says otherwise
extern std::vector<double> sph_covalent;  // covalent radius of atom i, or no_covalent_radius; bonds only
extern std::vector<Bond> bonds;           // in the order of (i, j)
extern double bond_radius;                // rc, scene units, once placed

// Background
extern Color background;

// Light and shadow, set by --shadows and --ao before the banner
extern bool cast_shadows;        // a light that the surface or another sphere hides adds nothing
extern std::int32_t ao_samples;  // directions that weigh the ambient term, 1 .. 1024; 0 for none

// How the picture is finished, as the figure options ask
extern bool parallel_view;        // parallel primary rays along -z, from each pixel
extern std::int32_t fog_percent;  // depth cueing toward the background at the back; 0 for none

// Work tables of the tracer: rewritten for every ray, no meaning between
// pixels. Each thread has its own, so rows may be traced side by side; the
// defaults are set for the thread that loads them, and a thread sizes its
// own with size_work_tables before its first ray. t views storage that
// scene.cpp keeps for each thread: a thread-local view has no destructor, so
// reaching it from another file needs no guard.
extern thread_local constinit std::span<double> t;                       // ray parameter, -1.0 for a miss
extern thread_local constinit std::int32_t inted;                        // sphere being shaded, or -1
extern thread_local constinit std::array<double, max_lights> cos_theta;  // diffuse cosine per light
extern thread_local constinit std::array<double, max_lights> cos_phi;    // specular cosine per light

// Every table above, once, for code that must visit them all: the fuzz
// checks record each one to tell which a step wrote. A new table is declared
// above, named here, and defined with its initial value in scene.cpp.
// clang-format off
#define MOLRAY_SCENE_TABLES(X)                                                                        \
    X(width) X(height) X(viewer) X(xyz_rotation) X(multk) X(inscreen)                                 \
    X(filename1) X(filename3) X(width1) X(height1) X(xrot) X(yrot) X(zrot) X(file3) X(filehere)       \
    X(input_files)                                                                                    \
    X(hydrogen_radius) X(carbon_radius) X(oxygen_radius) X(nitrogen_radius) X(phosphorus_radius)      \
    X(sulfur_radius) X(h_color) X(c_color) X(n_color) X(o_color) X(p_color) X(s_color)                \
    X(set_by_atomic_data) X(element_table)                                                            \
    X(num_lights) X(light_s1) X(light_s2) X(light_s3) X(light_s4) X(light_s5)                         \
    X(light_i1) X(light_i2) X(light_i3) X(light_i4) X(light_i5) X(light_sptr) X(light_iptr) X(ff)     \
    X(ambient_l)                                                                                      \
    X(max_atoms) X(spherray) X(num_spheres) X(sph_radius) X(sph_cptr) X(kd_ptr) X(n) X(ks)            \
    X(style) X(sph_covalent) X(bonds) X(bond_radius)                                                  \
    X(background)                                                                                     \
    X(cast_shadows) X(ao_samples) X(parallel_view) X(fog_percent)                                     \
    X(t) X(inted) X(cos_theta) X(cos_phi)
// clang-format on

// Puts every table back to its initial value. Runs once before main; tests
// call it to start from a known scene.
void load_scene_defaults();

// Sizes the calling thread's work tables for num_spheres spheres and the
// bonds. Call on every thread that traces, after the binding counted the
// spheres and the bonds were found, and before its first ray, so that no ray
// allocates.
void size_work_tables();

}  // namespace molray
