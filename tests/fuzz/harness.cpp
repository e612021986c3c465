#include "tests/fuzz/harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "driver/prepare_scene.h"
#include "driver/switches.h"
#include "input/atomic_data.h"
#include "input/attribute_data.h"
#include "input/element_table.h"
#include "input/molecule_file.h"
#include "output/targa.h"
#include "scene/numeric.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/camera.h"
#include "tracer/ray_trace.h"

namespace molray::fuzz {

namespace {

// ---------------------------------------------------------------------------
// A scratch directory of this process. The readers open files by name, so
// every input is written to a file first; the argument check also finds a
// few small files and a directory there.

const char* const atomic_fixture = "H 0.5 0 1 0\nC 1 1 0 0\nN 1 0 0 1\nO 1 1 1 0\nP 1 1 0 1\nS 1 0 1 1\n";
const char* const attribute_fixture =
    "viewer 200 200 1000\nambient 0.15 0.15 0.15\n"
    "light1 0.55 0 0 1000 1 1 1\nlight2 0 1000 0 1100 1 1 1\nlight3 0 0 0 1000 1 1 1\n"
    "light4 0 0 0 1000 1 1 1\nlight5 0 0 0 1000 1 1 1\nks 0.9\nn 20\nbackground 0 0 0\ninscreen 700\n";
const char* const molecule_fixture = "6 1 0 0\n8 0 2 0\n1 0 0 -1\n";

std::string scratch_dir;

void remove_scratch() {
    for (const char* name : {"input", "a", "c", "m"}) std::remove((scratch_dir + "/" + name).c_str());
    rmdir((scratch_dir + "/d").c_str());
    rmdir(scratch_dir.c_str());
}

void write_file(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

const std::string& scratch() {
    if (scratch_dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/molray-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        scratch_dir = pattern;
        write_file(scratch_dir + "/a", atomic_fixture, std::strlen(atomic_fixture));
        write_file(scratch_dir + "/c", attribute_fixture, std::strlen(attribute_fixture));
        write_file(scratch_dir + "/m", molecule_fixture, std::strlen(molecule_fixture));
        if (mkdir((scratch_dir + "/d").c_str(), 0755) != 0) std::abort();
        std::atexit(remove_scratch);
    }
    return scratch_dir;
}

std::string input_file(const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch() + "/input";
    write_file(path, data, size);
    return path;
}

// ---------------------------------------------------------------------------
// Every scene table, copied, so that a check can tell which ones a step wrote.

struct State {
#define MOLRAY_TABLE_COPY(table) decltype(::molray::table) table;
    MOLRAY_SCENE_TABLES(MOLRAY_TABLE_COPY)
#undef MOLRAY_TABLE_COPY
};

State take() {
    State s;
#define MOLRAY_TAKE_TABLE(table) s.table = ::molray::table;
    MOLRAY_SCENE_TABLES(MOLRAY_TAKE_TABLE)
#undef MOLRAY_TAKE_TABLE
    return s;
}

// The element tables in the order of the atomic data file and of
// load_fixed_molecule, and the tables of each light.
constexpr double State::*element_radius[] = {&State::hydrogen_radius,   &State::carbon_radius,
                                             &State::nitrogen_radius,   &State::oxygen_radius,
                                             &State::phosphorus_radius, &State::sulfur_radius};
constexpr Color State::*element_colour[] = {&State::h_color, &State::c_color, &State::n_color,
                                            &State::o_color, &State::p_color, &State::s_color};
constexpr Vec3 State::*light_position[max_lights] = {&State::light_s1, &State::light_s2, &State::light_s3,
                                                     &State::light_s4, &State::light_s5};
constexpr Color State::*light_intensity[max_lights] = {&State::light_i1, &State::light_i2, &State::light_i3,
                                                       &State::light_i4, &State::light_i5};

// Bitwise, so that NaN equals itself and -0 differs from 0.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(std::int16_t a, std::int16_t b) { return a == b; }
bool same(std::int32_t a, std::int32_t b) { return a == b; }
bool same(bool a, bool b) { return a == b; }
bool same(const std::string& a, const std::string& b) { return a == b; }
bool same(const void* a, const void* b) { return a == b; }
bool same(const Vec3& a, const Vec3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }
bool same(const Color& a, const Color& b) { return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b); }
bool same(const Sphere& a, const Sphere& b) {
    return a.code == b.code && same(a.center, b.center) && same(a.color, b.color);
}
bool same(const ElementEntry& a, const ElementEntry& b) {
    return a.listed == b.listed && same(a.radius, b.radius) && same(a.color, b.color) && same(a.covalent, b.covalent);
}
bool same(Style a, Style b) { return a == b; }
bool same(const Bond& a, const Bond& b) { return a.i == b.i && a.j == b.j; }
bool same(const FileId& a, const FileId& b) { return a.device == b.device && a.inode == b.inode; }
template <typename T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}
template <typename T>
bool same(const std::span<T>& a, const std::span<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}
template <typename T, std::size_t N>
bool same(const std::array<T, N>& a, const std::array<T, N>& b) {
    for (std::size_t i = 0; i < N; ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

// Which tables a step may write.
enum Group : unsigned {
    elements = 1u << 0,     // the atomic data file
    attributes = 1u << 1,   // the attribute data file
    noted_files = 1u << 2,  // input_files, by any reader that opened a file
    molecule_name = 1u << 3,
    output_name = 1u << 4,
    size_w = 1u << 5,
    size_h = 1u << 6,
    rot_x = 1u << 7,
    rot_y = 1u << 8,
    rot_z = 1u << 9,
    element_table_file = 1u << 10,  // --elements=FILE
};

// The steps that may write a table, or one element of it; a table not named
// here is written by none, so a new one is checked as soon as it is listed.
struct Writer {
    std::string_view table;
    unsigned groups;
    int element = -1;  // -1: every element
};

const Writer writers[] = {
    {"width", size_w},
    {"width1", size_w},
    {"height", size_h},
    {"height1", size_h},
    {"xyz_rotation", rot_x, 0},
    {"xyz_rotation", rot_y, 1},
    {"xyz_rotation", rot_z, 2},
    {"xrot", rot_x},
    {"yrot", rot_y},
    {"zrot", rot_z},
    {"filename1", molecule_name},
    {"filename3", output_name},
    {"input_files", noted_files},
    {"hydrogen_radius", elements},
    {"carbon_radius", elements},
    {"oxygen_radius", elements},
    {"nitrogen_radius", elements},
    {"phosphorus_radius", elements},
    {"sulfur_radius", elements},
    {"h_color", elements},
    {"c_color", elements},
    {"n_color", elements},
    {"o_color", elements},
    {"p_color", elements},
    {"s_color", elements},
    {"set_by_atomic_data", elements},
    {"viewer", attributes},
    {"inscreen", attributes},
    {"ambient_l", attributes},
    {"ff", attributes},
    {"light_s1", attributes},
    {"light_s2", attributes},
    {"light_s3", attributes},
    {"light_s4", attributes},
    {"light_s5", attributes},
    {"light_i1", attributes},
    {"light_i2", attributes},
    {"light_i3", attributes},
    {"light_i4", attributes},
    {"light_i5", attributes},
    {"element_table", element_table_file},
    {"n", attributes},
    {"ks", attributes},
    {"background", attributes},
};

unsigned groups_writing(std::string_view table, std::size_t element) {
    unsigned groups = 0;
    for (const Writer& w : writers) {
        if (w.table == table && (w.element < 0 || static_cast<std::size_t>(w.element) == element)) groups |= w.groups;
    }
    return groups;
}

template <typename T>
struct ElementWise : std::false_type {};
template <typename T, std::size_t N>
struct ElementWise<std::array<T, N>> : std::true_type {};

// Whether `table` changed from `a` to `b` where no step in `allowed` may write it.
template <typename T>
bool changed_unallowed(std::string_view table, const T& a, const T& b, unsigned allowed) {
    if constexpr (ElementWise<T>::value) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i]) && (groups_writing(table, i) & allowed) == 0) return true;
        }
        return false;
    } else {
        return !same(a, b) && (groups_writing(table, 0) & allowed) == 0;
    }
}

// The tables that changed although the step may not write them.
std::string unexpected_changes(const State& a, const State& b, unsigned allowed) {
    std::string out;
#define MOLRAY_CHECK_TABLE(table) \
    if (changed_unallowed(#table, a.table, b.table, allowed)) out += std::string(out.empty() ? "" : ", ") + #table;
    MOLRAY_SCENE_TABLES(MOLRAY_CHECK_TABLE)
#undef MOLRAY_CHECK_TABLE
    return out;
}

// ---------------------------------------------------------------------------
// An independent reading of the three files, built on strtod and strtoll of
// the whole text of each field, so that the program's reader, which keeps a
// bounded part of a long number, is compared with the C library's conversions
// on the decimal forms that both accept.

class Reference {
  public:
    Reference(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // 1 stored, 0 nothing converted, -1 end of input; as one formatted field.
    int integer(long long& out) {
        skip_white();
        if (at(0) < 0) return -1;
        const std::size_t sign = at(0) == '+' || at(0) == '-' ? 1 : 0;
        if (!digit(at(sign))) {
            pos_ += sign;  // a sign is the start of a number; what ends the field stays
            return 0;
        }
        std::size_t len = sign;
        while (digit(at(len))) ++len;
        const std::string text(reinterpret_cast<const char*>(data_ + pos_), len);
        out = std::strtoll(text.c_str(), nullptr, 10);
        pos_ += len;
        return 1;
    }

    int real(double& out) {
        skip_white();
        if (at(0) < 0) return -1;
        const std::size_t sign = at(0) == '+' || at(0) == '-' ? 1 : 0;
        if (!digit(at(sign)) && !(at(sign) == '.' && digit(at(sign + 1)))) {
            // A sign, and a point after it, are the start of a number; the
            // field that converts nothing has taken them.
            pos_ += sign + (at(sign) == '.' ? 1 : 0);
            return 0;
        }
        // Only characters of decimal numbers reach strtod: no x, so no
        // hexadecimal form; the start test above rules out inf and nan.
        std::size_t len = 0;
        while (at(len) > 0 && std::strchr("0123456789.eE+-", at(len)) != nullptr) ++len;
        const std::string text(reinterpret_cast<const char*>(data_ + pos_), len);
        char* end = nullptr;
        out = std::strtod(text.c_str(), &end);
        pos_ += static_cast<std::size_t>(end - text.c_str());
        return 1;
    }

    int letter() {
        if (at(0) < 0) return -1;
        ++pos_;
        return 1;
    }

    int word() {
        skip_white();
        if (at(0) < 0) return -1;
        while (at(0) >= 0 && !white(at(0))) ++pos_;
        return 1;
    }

    void skip_white() {
        while (at(0) >= 0 && white(at(0))) ++pos_;
    }

  private:
    int at(std::size_t ahead) const { return pos_ + ahead < size_ ? data_[pos_ + ahead] : -1; }
    static bool digit(int c) { return c >= '0' && c <= '9'; }
    static bool white(int c) { return c > 0 && std::strchr(" \t\n\v\f\r", c) != nullptr; }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// One record: a field after a failed one is not read, since even a failed
// read consumes white space and a sign or point.
class ReferenceRecord {
  public:
    explicit ReferenceRecord(Reference& in) : in_(in) {}
    void real(double& out) {
        double v = 0;
        if (!stopped_ && go(in_.real(v))) out = v;
    }
    bool integer(long long& out) { return !stopped_ && go(in_.integer(out)); }
    void letter() {
        if (!stopped_) go(in_.letter());
    }
    void word() {
        if (!stopped_) go(in_.word());
    }
    void end() {
        if (!stopped_) in_.skip_white();
    }

  private:
    bool go(int r) {
        stopped_ = r != 1;
        return r == 1;
    }
    Reference& in_;
    bool stopped_ = false;
};

std::int16_t clamp16(long long v) { return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The atoms of a molecule file as the reading rules give them: one entry for
// every record read that did not meet the end of the file first.
std::vector<Sphere> reference_atoms(const std::uint8_t* data, std::size_t size) {
    std::vector<Sphere> atoms;
    Reference in(data, size);
    for (std::int32_t i = 0; i < max_atoms; ++i) {
        Sphere s{};
        int stored = 0;
        int r = 0;
        long long code = 0;
        double* const coords[] = {&s.center.x, &s.center.y, &s.center.z};
        if ((r = in.integer(code)) == 1) {
            s.code = clamp16(code);
            ++stored;
            for (double* c : coords) {
                if ((r = in.real(*c)) != 1) break;
                ++stored;
            }
        }
        if (stored == 0 && r == -1) break;
        atoms.push_back(s);
    }
    return atoms;
}

// The element values of an atomic data file, over the values `before` held.
State reference_elements(const std::uint8_t* data, std::size_t size, State expected) {
    Reference in(data, size);
    for (std::size_t e = 0; e < 6; ++e) {
        ReferenceRecord record(in);
        Color& colour = expected.*element_colour[e];
        record.letter();
        record.real(expected.*element_radius[e]);
        record.real(colour.r);
        record.real(colour.g);
        record.real(colour.b);
        record.end();
    }
    return expected;
}

// The attribute values of an attribute data file, over the values `before` held.
State reference_attributes(const std::uint8_t* data, std::size_t size, State expected) {
    Reference in(data, size);
    auto vec = [](ReferenceRecord& r, Vec3& v) {
        r.real(v.x);
        r.real(v.y);
        r.real(v.z);
    };
    auto col = [](ReferenceRecord& r, Color& c) {
        r.real(c.r);
        r.real(c.g);
        r.real(c.b);
    };
    {
        ReferenceRecord r(in);
        r.word();
        vec(r, expected.viewer);
        r.end();
    }
    {
        ReferenceRecord r(in);
        r.word();
        col(r, expected.ambient_l);
        r.end();
    }
    for (std::size_t i = 0; i < max_lights; ++i) {
        ReferenceRecord r(in);
        r.word();
        r.real(expected.ff[i]);
        vec(r, expected.*light_position[i]);
        col(r, expected.*light_intensity[i]);
        r.end();
    }
    for (double* value : {&expected.ks[0], &expected.n[0]}) {
        ReferenceRecord r(in);
        r.word();
        r.real(*value);
        r.end();
    }
    {
        ReferenceRecord r(in);
        r.word();
        col(r, expected.background);
        r.end();
    }
    {
        ReferenceRecord r(in);
        r.word();
        long long depth = 0;
        if (r.integer(depth) && depth >= -32768 && depth <= 32767) expected.inscreen = static_cast<std::int16_t>(depth);
        r.end();
    }
    for (std::size_t i = 1; i < expected.n.size(); ++i) {
        expected.n[i] = expected.n[0];
        expected.ks[i] = expected.ks[0];
    }
    return expected;
}

// ---------------------------------------------------------------------------
// The rest of a run on a small image: binding, placement and every pixel, so
// that whatever a reader stored reaches the tracer and the pixel writer.

constexpr double image_side = 12.0;

// What is wrong once a step of the start-up is done, or nothing.
std::string fault_after(SceneStep step) {
    switch (step) {
        case SceneStep::bound:
            size_work_tables();  // this thread traces every pixel
            if (num_spheres < 0 || num_spheres > max_atoms || static_cast<std::size_t>(num_spheres) > spherray.size()) {
                return "num_spheres out of range";
            }
            for (std::int32_t i = 0; i < num_spheres; ++i) {
                if (spherray[i].code == 0) return "a sphere in use has code 0";
                if (kd_ptr[i] != &spherray[i].color) return "kd_ptr does not refer to the sphere's colour";
            }
            if (static_cast<std::size_t>(num_spheres) < spherray.size() &&
                spherray[std::size_t(num_spheres)].code != 0) {
                return "num_spheres stops before the first code 0";
            }
            return "";
        case SceneStep::fitted:
            if (!(multk > 0.0) || std::isinf(multk)) return "get_multk accepted a constant that is 0 or infinite";
            return "";
        case SceneStep::placed:
            for (std::int32_t i = 0; i < num_spheres; ++i) {
                const Vec3& c = *sph_cptr[std::size_t(i)];
                if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
                    return "a placed centre is not finite";
                }
            }
            return "";
        case SceneStep::ready: return "";
    }
    return "";
}

std::string bind_place_and_trace() {
    std::string fault;
    const SceneOutcome outcome = prepare_scene(1, [&fault](SceneStep step) {
        fault = fault_after(step);
        return fault.empty();
    });
    if (!fault.empty()) return fault;
    if (outcome != SceneOutcome::ready) return "";
    // The bytes go nowhere; a volatile keeps their computation.
    static volatile unsigned sink = 0;
    for (double row = 0.0; row < height; row += 1.0) {
        for (double column = 0.0; column < width; column += 1.0) {
            const Color c = ray_trace(get_ray(trunc_i16(column), trunc_i16(row), 0));
            if (inted < -1 || inted >= num_spheres) return "inted outside the spheres in use";
            sink = sink + component_byte(c.r) + component_byte(c.g) + component_byte(c.b);
        }
    }
    return "";
}

// A fixed molecule with every element and an unknown code, for the data files.
void load_fixed_molecule() {
    const std::int16_t codes[] = {1, 6, 7, 8, 15, 16, 2};
    spherray.resize(std::size(codes));
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        spherray[i].code = codes[i];
        spherray[i].center = {double(i % 3) - 1.0, double(i % 2) * 2.0, -double(i) / 2.0};
    }
}

void start_run() {
    load_scene_defaults();
    width = image_side;
    height = image_side;
    xyz_rotation = {30, 45, -60};
}

// What `body` writes to standard error, which libFuzzer's own reports use:
// kept in a file of its own meanwhile.
template <class F>
std::string stderr_of(F body) {
    static std::FILE* sink = std::tmpfile();
    if (sink == nullptr) std::abort();
    std::fflush(stderr);
    const int saved = dup(fileno(stderr));
    if (saved < 0 || ftruncate(fileno(sink), 0) != 0) std::abort();
    std::rewind(sink);
    dup2(fileno(sink), fileno(stderr));
    body();
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    std::string text;
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;) text += static_cast<char>(c);
    return text;
}

}  // namespace

std::string check_molecule_file(const std::uint8_t* data, std::size_t size) {
    start_run();
    place_eye();
    filename1 = input_file(data, size);
    get_sphere_vals();
    if (filehere != 1) return "a regular file was not opened";

    // The reader stops at a field that stalls every later read; the entries
    // the rules still give after it are empty ones.
    const std::vector<Sphere> expected = reference_atoms(data, size);
    if (spherray.size() > expected.size()) return "the reader stored more records than the file holds";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Sphere read = i < spherray.size() ? spherray[i] : Sphere{};
        if (read.code != expected[i].code || !same(read.center, expected[i].center)) {
            char detail[200];
            std::snprintf(detail, sizeof detail, " (read %d %.17g %.17g %.17g, rules give %d %.17g %.17g %.17g)",
                          read.code, read.center.x, read.center.y, read.center.z, expected[i].code,
                          expected[i].center.x, expected[i].center.y, expected[i].center.z);
            return "atom " + std::to_string(i) + " differs from the reading rules" + detail;
        }
    }
    return bind_place_and_trace();
}

std::string check_atomic_data(const std::uint8_t* data, std::size_t size) {
    start_run();
    const State before = take();
    if (!read_atom_data("/F" + input_file(data, size))) return "a regular file failed to read";
    const State after = take();
    const std::string changed = unexpected_changes(before, after, elements | noted_files);
    if (!changed.empty()) return "the atomic data file changed " + changed;
    const State expected = reference_elements(data, size, before);
    for (std::size_t e = 0; e < std::size(element_radius); ++e) {
        if (!same(after.*element_radius[e], expected.*element_radius[e]) ||
            !same(after.*element_colour[e], expected.*element_colour[e])) {
            return "the element values differ from the reading rules";
        }
    }

    place_eye();
    load_fixed_molecule();
    const std::string run = bind_place_and_trace();
    if (!run.empty()) return run;
    for (std::size_t i = 0; i < std::size(element_colour); ++i) {
        // Placement scaled the radius, so compare the colour only.
        if (!same(spherray[i].color, after.*element_colour[i])) return "an element's colour did not reach its sphere";
    }
    return "";
}

std::string check_attribute_data(const std::uint8_t* data, std::size_t size) {
    start_run();
    const State before = take();
    if (!load_attribute_data("/C" + input_file(data, size))) return "a regular file failed to read";
    const State after = take();
    const std::string changed = unexpected_changes(before, after, attributes | noted_files);
    if (!changed.empty()) return "the attribute data file changed " + changed;
    const State expected = reference_attributes(data, size, before);
    if (!unexpected_changes(expected, after, noted_files).empty()) {
        return "the attribute values differ from the reading rules: " +
               unexpected_changes(expected, after, noted_files);
    }

    place_eye();
    load_fixed_molecule();
    return bind_place_and_trace();
}

std::string check_element_table(const std::uint8_t* data, std::size_t size) {
    start_run();
    const State before = take();
    const std::string name = input_file(data, size);
    bool read = false;
    const std::string said = stderr_of([&] { read = read_element_table(name); });
    const State after = take();
    const std::string changed = unexpected_changes(before, after, element_table_file | noted_files);
    if (!changed.empty()) return "the element table file changed " + changed;
    // A table that is refused says so in one line that names it and its line.
    if (!read) {
        const std::string start = "molray: " + name + ":";
        if (said.compare(0, start.size(), start) != 0 || said.find('\n') + 1 != said.size()) {
            return "a refused table did not say one line naming it: " + said;
        }
        return "";
    }
    if (!said.empty()) return "a table that was read said something: " + said;
    for (const ElementEntry& e : element_table) {
        const bool in_range = std::isfinite(e.radius) && e.radius >= 0.0;
        const bool colour =
            e.color.r >= 0 && e.color.r <= 1 && e.color.g >= 0 && e.color.g <= 1 && e.color.b >= 0 && e.color.b <= 1;
        if (e.listed && !(in_range && colour)) return "a listed element's radius or colour is out of range";
    }
    if (element_table[0].listed) return "code 0 was listed";

    // The six elements, an unknown code and two the table may list.
    place_eye();
    load_fixed_molecule();
    spherray.push_back(Sphere{26, {0.5, -1.0, 1.0}, {0, 0, 0}});
    spherray.push_back(Sphere{118, {-1.5, 0.5, 0.0}, {0, 0, 0}});
    spherray.push_back(Sphere{32767, {1.0, 1.5, -0.5}, {0, 0, 0}});
    const std::string run = bind_place_and_trace();
    if (!run.empty()) return run;
    for (std::size_t i = 0; i < spherray.size(); ++i) {
        const std::int16_t code = spherray[i].code;
        if (code > 0 && static_cast<std::size_t>(code) < element_table.size() &&
            element_table[static_cast<std::size_t>(code)].listed &&
            !same(spherray[i].color, element_table[static_cast<std::size_t>(code)].color)) {
            return "a listed element's colour did not reach its sphere";
        }
    }
    return "";
}

std::string check_argument(const std::uint8_t* data, std::size_t size) {
    load_scene_defaults();
    // The input is a list of arguments separated by NUL, as argv holds them.
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() <= 16; ++i) {
        if (data[i] == '\0') {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    for (std::string arg : args) {
        const char letter = arg.size() > 1 ? arg[1] : '\0';
        const bool data_file = arg.size() > 1 && arg[0] == '/' && std::strchr("FfCc", letter) != nullptr;
        if (data_file) {
            // Data files only from the scratch directory: a name such as
            // /dev/stdin would wait for input that never comes.
            if (arg.find('/', 2) != std::string::npos) continue;
            arg = arg.substr(0, 2) + scratch() + "/" + arg.substr(2);
        }
        const std::string value = arg.size() > 2 ? arg.substr(2) : std::string();

        const State before = take();
        const bool applied = process_commandline(arg) == SwitchOutcome::applied;
        const State after = take();
        if (applied != (!arg.empty() && arg[0] == '/')) return "process_commandline misjudged '" + arg + "'";
        if (!applied) {
            if (!unexpected_changes(before, after, 0).empty()) return "an invalid parameter changed a table";
            return "";
        }

        // What a "%d" read of the value gives, by the C library.
        errno = 0;
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        const bool in_range = end != value.c_str() && errno == 0 && number >= -32768 && number <= 32767;
        const bool size_in_range = in_range && number >= 0;  // a size is never negative

        unsigned allowed = 0;
        std::string wrong;
        switch (letter) {
            case 'I':
            case 'i':
                allowed = molecule_name;
                if (filename1 != value) wrong = "filename1";
                break;
            case 'T':
            case 't':
                allowed = output_name;
                if (filename3 != value) wrong = "filename3";
                break;
            case 'W':
            case 'w':
                allowed = size_w;
                if (width1 != value || !same(width, size_in_range ? double(number) : before.width)) wrong = "width";
                break;
            case 'H':
            case 'h':
                allowed = size_h;
                if (height1 != value || !same(height, size_in_range ? double(number) : before.height)) wrong = "height";
                break;
            case 'X':
            case 'x':
            case 'Y':
            case 'y':
            case 'Z':
            case 'z': {
                const std::size_t axis = letter == 'X' || letter == 'x' ? 0 : letter == 'Y' || letter == 'y' ? 1 : 2;
                const std::string& text = axis == 0 ? xrot : axis == 1 ? yrot : zrot;
                allowed = axis == 0 ? rot_x : axis == 1 ? rot_y : rot_z;
                const std::int16_t expect = in_range ? static_cast<std::int16_t>(number) : before.xyz_rotation[axis];
                if (text != value || xyz_rotation[axis] != expect) wrong = "rotation";
                break;
            }
            case 'F':
            case 'f': allowed = elements | noted_files; break;
            case 'C':
            case 'c': allowed = attributes | noted_files; break;
            default: break;
        }
        if (!wrong.empty()) return "'" + arg + "' set " + wrong + " wrongly";
        const std::string changed = unexpected_changes(before, after, allowed);
        if (!changed.empty()) return "'" + arg + "' changed " + changed;
        // Three files can be opened here, each noted once however often.
        if (input_files.size() > 3) return "input_files holds a file twice";
    }
    return "";
}

}  // namespace molray::fuzz
