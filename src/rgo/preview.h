#pragma once
// The preview: the picture shown on the monitor for PreviewMillis before the output.
#include <cstdint>

namespace pixspool {

/// BeginPreview, Delay(preview_millis), EndPreview.
void PreviewPicture(bool high_resolution, int16_t preview_millis);
/// Switches the monitor to the option's picture at the given resolution.
void BeginPreview(bool high_resolution);
/// Switches the monitor back to the text screen and blanks the option's display.
void EndPreview();

}  // namespace pixspool
