// The icon reader: directory, entry bounds and the DIB image with its mask.
#include "fuzz/picture_reader.h"
#include "imaging/formats/icon_graphic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ReadPicture<imaging::TIconGraphic>(data, size);
}
