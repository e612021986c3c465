// Smooth edges: the image traced at n times the pixels, each n x n square of
// it made one pixel; and a transparent background, where every traced pixel
// that shows nothing has alpha 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molray {

/// Where a row is traced and added up, one for each thread that traces;
/// the caller owns them, so that nothing is allocated per row and threads
/// may trace rows side by side.
struct MeanRoom {
    std::uint8_t* traced = nullptr;   // a traced row's bytes: 3 row_length()
    std::uint32_t* sums = nullptr;    // 3 row_length() / n sums, 4 with alpha
    std::int32_t* spheres = nullptr;  // the sphere of each traced pixel: row_length(); with alpha
};

/// Row y of the image `mean_of` (n) times coarser than the one traced: each
/// of its row_length() / n pixels, per channel, the mean of the n x n traced
/// pixels it covers (columns n x .. n x + n - 1 of rows n y .. n y + n - 1),
/// as (sum + n n / 2) / (n n) in integers; its bytes into `bytes`. Traces the
/// n rows one after another with trace_row into room.traced and adds them up
/// in room.sums, so that no more than one traced row is held. With n = 1 and
/// no alpha it is trace_row into `bytes`.
/// With `alpha` each pixel has four bytes, the fourth its alpha: of the h
/// traced pixels of its square that show something, alpha (255 h + n n / 2)
/// / (n n), and each colour byte the mean of those h, (sum + h / 2) / h, or
/// the background's byte when h is 0.
void trace_mean_row(std::int16_t y, int mean_of, bool alpha, std::uint8_t* bytes, const MeanRoom& room);

/// The two steps of trace_mean_row for rows traced elsewhere: sums, zeroed
/// before the first of a pixel's n rows, take each traced row (`columns`
/// pixels of the coarser image, n columns each), with `opaque`, unless it
/// is null, saying which traced pixels show something (else a pixel of
/// spheres other than -1 does), and give the bytes after the last.
void add_to_mean(const std::uint8_t* traced, const std::int32_t* spheres, const std::uint8_t* opaque, int mean_of,
                 bool alpha, std::size_t columns, std::uint32_t* sums);
void finish_mean(const std::uint32_t* sums, int mean_of, bool alpha, std::size_t columns, std::uint8_t* bytes);

/// The same for n = 1 with alpha, at once: each traced pixel's bytes, and
/// alpha 255 where it shows something (opaque, or spheres as above), else 0.
/// A pixel that shows nothing has the background's bytes already.
void add_alpha(const std::uint8_t* traced, const std::int32_t* spheres, const std::uint8_t* opaque, std::size_t columns,
               std::uint8_t* bytes);

}  // namespace molray
