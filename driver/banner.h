// The banner every run that draws prints first.
#pragma once

namespace molray {

/// Prints the start-up banner.
void display_opening();

}  // namespace molray
