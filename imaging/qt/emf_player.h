// Plays the records of an enhanced metafile onto a device context. Records
// are 8-byte aligned in size and type; each record's size is checked
// against the file, each field against its record, and a record whose
// fields do not fit is skipped. EMF+ comments and unknown records are
// skipped; the end record or a broken size ends the playback.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/formats/metafile_header.h"
#include "imaging/qt/metafile_dc.h"

namespace imaging {

void PlayEmfRecords(const std::vector<uint8_t>& bytes, const TMetafileHeader& header, TMetafileDc& dc);

}  // namespace imaging
