// A TIFF file read from memory with all its pages as frames.
#include "fuzz/picture_reader.h"
#include "imaging/formats/tiff_graphic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ReadPicture<imaging::TTiffGraphic>(data, size);
}
