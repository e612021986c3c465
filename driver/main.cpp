// molray: draws a molecule as Phong-shaded spheres into a 24-bit Targa file,
// or a PNG file when asked.

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/banner.h"
#include "driver/hints.h"
#include "driver/long_options.h"
#include "driver/standard_streams.h"
#include "driver/switch_table.h"
#include "driver/switches.h"
#include "driver/thread_count.h"
#include "input/element_binding.h"
#include "input/input_files.h"
#include "input/molecule_file.h"
#include "output/console_check.h"
#include "output/interruption.h"
#include "output/output_file.h"
#include "output/png.h"
#include "output/targa.h"
#include "placement/bonds.h"
#include "placement/drawn_radii.h"
#include "placement/scaling.h"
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

// The figure options' view: the scene traced at --scale times --antialias
// the pixels. False, said on standard error, when it leaves the 16-bit
// coordinates; nothing is changed then.
bool scale_the_view() {
    const long long scale = figure_options.scale;
    const long long mean_of = figure_options.antialias;
    const long long factor = scale * mean_of;
    const long long traced_width = image_extent(width) * factor;
    const long long traced_height = image_extent(height) * factor;
    switch (scale_view(factor)) {
        case ScaledView::fits: return true;
        case ScaledView::too_large:
            std::fflush(stdout);
            if (mean_of == 1) {
                std::fprintf(stderr,
                             "molray: --scale=%lld makes the image %lld x %lld pixels; a side may have at most 32767\n",
                             scale, traced_width, traced_height);
            } else {
                std::fprintf(
                    stderr,
                    "molray: --scale=%lld with --antialias=%lld traces the image at %lld x %lld pixels; a side "
                    "may have at most 32767\n",
                    scale, mean_of, traced_width, traced_height);
            }
            return false;
        case ScaledView::too_deep:
            std::fflush(stdout);
            if (mean_of == 1) {
                std::fprintf(stderr, "molray: --scale=%lld makes the depth %lld; it must stay from -32768 to 32767\n",
                             scale, inscreen * factor);
            } else {
                std::fprintf(stderr,
                             "molray: --scale=%lld with --antialias=%lld traces the depth at %lld; it must stay from "
                             "-32768 to 32767\n",
                             scale, mean_of, inscreen * factor);
            }
            return false;
    }
    return false;
}

int render(int argc, char** argv) {
    // 1. The options, wherever they stand; then the banner, and every switch
    //    in order; /F and /C read their files here.
    switch (apply_long_options(argc, argv)) {
        case Options::go_on: break;
        case Options::answered: return 0;
        case Options::refused: return 1;
    }
    const bool png = figure_options.png;
    const int mean_of = figure_options.antialias;
    display_opening();
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (option_of(args[i]) != nullptr) continue;
        const Switch result = process_commandline(args[i]);
        if (result == Switch::not_a_switch) {
            // That message has no line end; at a terminal the usage line
            // would run straight on from it.
            std::fflush(stdout);
            std::fputc('\n', stderr);
            if (!explain_value_apart(args, i)) explain_not_a_switch(args[i]);
        }
        if (result != Switch::applied) return end_without_image();
        if (!explain_value_apart(args, i)) explain_unknown_switch(args[i]);
    }
    explain_overruled_atomic_data();
    // A thread count that cannot be used ends the run before the output is
    // touched.
    const int threads = get_thread_count();
    if (threads == 0) return end_without_image();
    if (!scale_the_view()) return end_without_image();
    // The image's size once smoothed: each pixel of it is mean_of x mean_of
    // traced ones.
    const int columns = image_extent(width) / mean_of;
    const int rows = image_extent(height) / mean_of;
    if (png && !png_available()) {
        std::fflush(stdout);
        std::fputs("molray: --png: this molray was built without PNG output (it needs zlib and libdeflate)\n", stderr);
        return end_without_image();
    }
    if (png && (columns == 0 || rows == 0)) {
        std::fflush(stdout);
        std::fprintf(stderr, "molray: --png: a PNG image needs at least one column and one row, not %d x %d\n", columns,
                     rows);
        return end_without_image();
    }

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
    if (!open_output()) {
        std::printf("error opening file %s \n", filename3.c_str());
        if (!output_open_failure().empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "molray: cannot create the new image file beside %s: %s\n", filename3.c_str(),
                         output_open_failure().c_str());
        }
        return end_without_image();
    }
    if (png) {
        if (!begin_png(columns, rows, threads)) {
            std::printf("error writing file %s \n", filename3.c_str());
            return abandon_output();
        }
    } else {
        put_targa_header(width / mean_of, height / mean_of);
    }

    // 3. The eye, in front of the image centre, as far as the view is scaled.
    place_eye(1000.0 * double(figure_options.scale) * double(mean_of));

    // 4. Molecule, binding, scaling and placement.
    get_sphere_vals();
    if (filehere == 0) return abandon_output();
    load_pointers();
    // The set-up shares its work among threads of its own; they too must
    // never run the handler (see step 6), so the signals wait while they run.
    hold_interruptions();
    // Bonds join the atoms as read, before they are scaled and turned.
    if (style != Style::spacefill) {
        find_bonds(threads);
        // Needed for nothing else: the memory goes to the tracer's tables.
        std::vector<double>().swap(sph_covalent);
    }
    const Fit fit = get_multk(threads);
    release_interruptions();
    switch (fit) {
        case Fit::fitted: std::printf("The image scaling constant is calculated to be %f\n", multk); break;
        case Fit::no_atoms: std::printf("no atoms to draw in %s\n", filename1.c_str()); return abandon_output();
        case Fit::at_origin:
            std::printf("cannot fit %s into the image: every atom centre lies at the origin\n", filename1.c_str());
            return abandon_output();
        case Fit::too_far:
            std::printf("cannot fit %s into the image: an atom centre lies too far from the origin\n",
                        filename1.c_str());
            return abandon_output();
    }
    hold_interruptions();
    mov_spheres(threads);
    draw_radii();

    // 5. The light tables refer to the globals themselves.
    point_light_tables();

    prepare_image(threads);
    release_interruptions();

    // 6. Pixel loop: rows in the file's order (Targa from the bottom, PNG
    //    from the top), one progress mark per row of the image. Bands of
    //    rows are traced by worker threads ahead of this one, which writes
    //    them in order, so bytes and marks are those of a single thread. A
    //    small image is traced by one thread unless MOLRAY_THREADS asks for
    //    more. The workers start with the signals that end a run held, so
    //    that only this thread runs the handler: one that ran on a worker
    //    could remove the file while this thread writes into it, or find the
    //    cleanup taken by a first signal's handler and end the run before
    //    that one has removed it.
    hold_interruptions();
    start_row_workers(thread_count_forced() ? threads : threads_for_image(threads),
                      png && png_row_order == RowOrder::top_first, mean_of);
    release_interruptions();
    std::printf("generating image file %s\n", filename3.c_str());
    const std::size_t row_bytes = 3 * std::size_t(columns);
    for (TracedBand band = get_traced_band(); band.rows > 0; band = get_traced_band()) {
        for (int k = 0; k < band.rows; ++k) {
            std::printf(".");
            const std::uint8_t* bytes = band.bytes + std::size_t(k) * row_bytes;
            bool written = true;
            if (png) {
                written = write_png_row(bytes);
            } else {
                write_pixel_bytes(bytes, columns);
            }
            if (!written || !output_row_written()) {
                std::printf("error writing file %s \n", filename3.c_str());
                stop_row_workers();
                return abandon_output();
            }
        }
        std::fflush(stdout);
        release_traced_band();
    }
    stop_row_workers();

    // 7. Finish.
    if (png && !finish_png()) {
        std::printf("error writing file %s \n", filename3.c_str());
        return abandon_output();
    }
    if (!close_output(true)) {
        std::printf("error writing file %s \n", filename3.c_str());
        return end_without_image();
    }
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
    const int status = render(argc, argv);
    if (argc == 1) explain_first_command();
    // Console text that was lost is a failure, though a complete image stays.
    if (!console_written()) {
        std::fputs("molray: error writing standard output\n", stderr);
        return 1;
    }
    return status;
}
