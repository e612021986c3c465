// Which search answers the image's rays: the culled one for the eye's rays
// and the grid for any other, or, asked for by MOLRAY_SEARCH=exhaustive,
// the definition's own search over every object, for tests and bug reports.
#pragma once

namespace molray {

enum class Search { culled, exhaustive };

/// The search the environment asks for: exhaustive when MOLRAY_SEARCH is
/// "exhaustive", else culled (any other value, or none).
Search search_asked();

/// The search prepare_image chose for this image.
Search image_search();

/// Sets the search of the image being prepared and, where the image traces
/// rays other than the culled rows (`any_rays`) under the culled search,
/// builds the grid that answers them, on up to `threads` threads. An image
/// without the grid answers nearest_hit and any_hit by every object.
void prepare_search(Search search, bool any_rays, int threads);

}  // namespace molray
