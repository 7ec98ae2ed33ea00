#pragma once
// The preview: the picture shown on the monitor for PreviewMillis before the output.
#include <cstdint>

#include "rgo/graphics_option.h"
#include "terminal/terminal.h"

namespace pixspool::rgo {

/// BeginPreview, `terminal`'s Delay(preview_millis), EndPreview.
void PreviewPicture(GraphicsOption& option, terminal::Terminal& terminal, bool high_resolution,
                    int16_t preview_millis);
/// Switches the monitor to the option's picture at the given resolution.
void BeginPreview(GraphicsOption& option, bool high_resolution);
/// Switches the monitor back to the text screen and blanks the option's display.
void EndPreview(GraphicsOption& option);

}  // namespace pixspool::rgo
