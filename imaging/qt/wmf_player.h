// Plays the records of a Windows metafile onto a device context whose
// viewport is the target picture and whose window starts as the metafile's
// box. Records carry their size in 16-bit words; each size is checked
// against the file and each field against its record, and a record whose
// fields do not fit is skipped. The end record or a broken size ends the
// playback. Parameters of most records come in reverse order (y before x,
// bottom-right before top-left).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/formats/metafile_header.h"
#include "imaging/qt/metafile_dc.h"

namespace imaging {

void PlayWmfRecords(const std::vector<uint8_t>& bytes, const TMetafileHeader& header, TMetafileDc& dc);

}  // namespace imaging
