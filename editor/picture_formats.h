// The picture formats the editor reads and writes, registered once per
// process before the first picture is loaded.
#pragma once

namespace editor {

// Safe to call again: registers only on the first call.
void RegisterPictureFormats();

}  // namespace editor
