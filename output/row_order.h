// Which row of the scene each row of an image file holds.
#pragma once

namespace molray {

/// The order in which an image file stores the scene's rows. Row 0 of the
/// scene is the bottom of the picture: Targa stores it first, PNG last.
enum class RowOrder {
    bottom_first,
    top_first,
};

/// The scene row that is row `k` (from 0) of a file of `rows` rows. The same
/// mapping takes a scene row back to its place in the file.
constexpr int scene_row(RowOrder order, int k, int rows) { return order == RowOrder::bottom_first ? k : rows - 1 - k; }

}  // namespace molray
