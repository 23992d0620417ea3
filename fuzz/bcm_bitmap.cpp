// The bitmap reader of the codec module and the fallback reader behind it.
#include "fuzz/picture_reader.h"
#include "imaging/formats/bitmap_graphic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ReadPicture<imaging::TBitmapGraphic>(data, size);
}
