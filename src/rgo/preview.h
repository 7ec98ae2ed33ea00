#pragma once
// The preview: the picture shown on the monitor for PreviewMillis before the output.

namespace pixspool {

void PreviewPicture();  // BeginPreview, Delay(PreviewMillis), EndPreview
void BeginPreview();
void EndPreview();

}  // namespace pixspool
