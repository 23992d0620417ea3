// Device-independent bitmaps inside metafile records: a bitmap info block
// (header and colour table) and the pixels, each given by the record.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>

#include "imaging/qt/metafile_records.h"

namespace imaging {

// The bitmap as an image, top row first; nullopt when it cannot be read.
// Read through the picture class of bitmap files, so every size is checked
// and RLE, bit-field and top-down bitmaps are understood.
std::optional<QImage> DecodeMetafileDib(const uint8_t* info, size_t info_size, const uint8_t* bits,
                                        size_t bits_size);

// The bytes of the bitmap info block that starts at `offset` of the record
// (header, bit-field masks and colour table), for records that hold the
// info block and the pixels back to back.
size_t DibInfoSize(const TRecordView& record, size_t offset);

}  // namespace imaging
