// molray: draws a molecule as Phong-shaded spheres into a 24-bit Targa file,
// or a PNG file when asked.

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/banner.h"
#include "driver/hints.h"
#include "driver/long_options.h"
#include "driver/prepare_scene.h"
#include "driver/standard_streams.h"
#include "driver/switches.h"
#include "driver/thread_count.h"
#include "input/input_files.h"
#include "input/molecule_file.h"
#include "output/console_check.h"
#include "output/output_file.h"
#include "output/png.h"
#include "output/targa.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/rows/row_workers.h"
#include "tracer/rows/trace_row.h"

using namespace molray;

namespace {

// Every run that ends without an image ends with status 1 and a usage line.
int end_without_image() {
    std::fflush(stdout);
    print_usage();
    return 1;
}

// Ends a run after the output file was opened: a header without its pixels
// is a corrupt image, so nothing of it stays, and an earlier image survives.
int abandon_output() {
    discard_png();
    close_output(false);
    explain_molecule_format(filename1);
    return end_without_image();
}

// What the run was doing, for the message when memory runs out.
const char* run_step = "reading the command line";

// Ends a run whose memory ran out, on any of its threads: whatever was
// started stops, nothing of the new image stays and an earlier one
// survives, as after a failed write. Nothing here may allocate.
int end_out_of_memory() {
    stop_row_workers();
    discard_png();
    if (file3 != nullptr) close_output(false);
    std::fflush(stdout);
    std::fprintf(stderr, "molray: out of memory (%s)\n", run_step);
    return 1;
}

// Writes the traced rows in the file's order as the workers hand them over,
// one progress mark a row; false at the first row that could not be written.
bool write_traced_rows(bool png, bool alpha, int columns) {
    const std::size_t row_bytes = (alpha ? 4 : 3) * std::size_t(columns);
    for (TracedBand band = get_traced_band(); band.rows > 0; band = get_traced_band()) {
        for (int k = 0; k < band.rows; ++k) {
            std::printf(".");
            const std::uint8_t* bytes = band.bytes + std::size_t(k) * row_bytes;
            bool written = true;
            if (png) {
                written = write_png_row(bytes);
            } else {
                write_pixel_bytes(bytes, columns, alpha);
            }
            if (!written || !output_row_written()) return false;
        }
        std::fflush(stdout);
        release_traced_band();
    }
    return true;
}

// The outlines' radius on the traced grid: --outline's width times the
// view's scale and the smoothing. No image has more than 32767 pixels a
// side, so a larger radius reaches as far as that one.
int outline_radius() {
    const long long radius =
        static_cast<long long>(figure_options.outline) * figure_options.scale * figure_options.antialias;
    return int(std::min<long long>(radius, 32767));
}

int render(int argc, char** argv) {
    // 1. The options, wherever they stand; then the banner, and every switch
    //    in order; /F and /C read their files here.
    switch (apply_long_options(argc, argv)) {
        case OptionsOutcome::go_on: break;
        case OptionsOutcome::answered: return 0;
        case OptionsOutcome::refused: return 1;
    }
    const bool png = figure_options.png;
    const int mean_of = figure_options.antialias;
    const bool alpha = figure_options.transparent;
    display_opening();
    if (!apply_switches(std::vector<std::string>(argv + 1, argv + argc))) return end_without_image();
    // A thread count that cannot be used ends the run before the output is
    // touched.
    const int threads = get_thread_count();
    if (threads == 0) return end_without_image();
    if (!scale_figure_view()) return end_without_image();
    // The image's size once smoothed: each pixel of it is mean_of x mean_of
    // traced ones.
    const int columns = image_extent(width) / mean_of;
    const int rows = image_extent(height) / mean_of;
    if (png && !png_can_be_written(columns, rows)) return end_without_image();

    // 2. Output file and header, with the final size. The image takes the
    //    output's place, so that must not be a file this run reads, nor the
    //    console, whose text would land among the pixels.
    if (output_is_input()) {
        std::printf("the output file %s is also an input file \n", filename3.c_str());
        return end_without_image();
    }
    if (output_is_console()) {
        std::printf("the output file %s is also the console output \n", filename3.c_str());
        return end_without_image();
    }
    run_step = "opening the output file";
    if (!open_output()) {
        std::printf("error opening file %s \n", filename3.c_str());
        if (!output_open_failure().empty()) {
            say("cannot create the new image file beside " + filename3 + ": " + output_open_failure());
        }
        return end_without_image();
    }
    run_step = "starting the image";
    if (png) {
        if (!begin_png(columns, rows, threads, alpha)) {
            std::printf("error writing file %s \n", filename3.c_str());
            return abandon_output();
        }
    } else {
        put_targa_header(width / mean_of, height / mean_of, alpha);
    }

    // 3. Molecule, binding, scaling and placement, and the tracer's tables;
    //    the eye stands where scale_figure_view placed it.
    run_step = "reading the molecule";
    get_sphere_vals();
    if (filehere == 0) return abandon_output();
    const auto report_fit = [](SceneStep done) {
        if (done == SceneStep::fitted) std::printf("The image scaling constant is calculated to be %f\n", multk);
        return true;
    };
    run_step = "setting up the scene";
    switch (prepare_scene(threads, report_fit)) {
        case SceneOutcome::ready: break;
        case SceneOutcome::stopped: return abandon_output();
        case SceneOutcome::no_atoms:
            std::printf("no atoms to draw in %s\n", filename1.c_str());
            return abandon_output();
        case SceneOutcome::at_origin:
            std::printf("cannot fit %s into the image: every atom centre lies at the origin\n", filename1.c_str());
            return abandon_output();
        case SceneOutcome::too_far:
            std::printf("cannot fit %s into the image: an atom centre lies too far from the origin\n",
                        filename1.c_str());
            return abandon_output();
        case SceneOutcome::on_axis:
            std::printf("cannot fit %s into the image: every atom is a point on the line of sight through the origin\n",
                        filename1.c_str());
            return abandon_output();
    }

    // 4. Pixel loop: rows in the file's order (Targa from the bottom, PNG
    //    from the top), one progress mark per row of the image. Bands of
    //    rows are traced by worker threads ahead of this one, which writes
    //    them in order, so bytes and marks are those of a single thread. A
    //    small image is traced by one thread unless MOLRAY_THREADS asks for
    //    more. Only this thread runs the signals' handler (scene/threads.h).
    run_step = "tracing the image";
    start_row_workers(thread_count_forced() ? threads : threads_for_image(threads),
                      png && png_row_order == RowOrder::top_first, mean_of, alpha, outline_radius());
    std::printf("generating image file %s\n", filename3.c_str());
    const bool rows_written = write_traced_rows(png, alpha, columns);
    stop_row_workers();
    if (!rows_written) {
        std::printf("error writing file %s \n", filename3.c_str());
        return abandon_output();
    }

    // 5. Finish.
    run_step = "finishing the image";
    if (png && !finish_png()) {
        std::printf("error writing file %s \n", filename3.c_str());
        return abandon_output();
    }
    if (!close_output(true)) {
        std::printf("error writing file %s \n", filename3.c_str());
        return end_without_image();
    }
    run_step = "after the image was made";
    std::printf(
        png ? "\n\nThe PNG image file %s has been created  \n" : "\n\nThe Targa image file %s has been created  \n",
        filename3.c_str());
    explain_molecule_format(filename1);
    explain_image_name(filename3, png);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Each block of a megabyte or more is mapped on its own and goes back to
    // the system when freed. By default the C library raises that limit as
    // large blocks are freed, so that a large molecule's set-up scratch (the
    // depth sort's, the tables cut to the spheres kept) comes from the heap
    // and stays resident beside the tables made after it: 10 MB at a
    // million atoms.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Before any file is opened, so that none can become standard output.
    if (!open_closed_standard_streams()) return 1;
    int status = 1;
    try {
        status = render(argc, argv);
    } catch (const std::bad_alloc&) {
        status = end_out_of_memory();
    }
    if (argc == 1) explain_first_command();
    // Console text that was lost is a failure, though a complete image stays.
    if (!console_written()) {
        std::fputs("molray: error writing standard output\n", stderr);
        return 1;
    }
    return status;
}
