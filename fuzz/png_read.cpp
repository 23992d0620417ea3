// A PNG picture read from memory, every colour type, depth and chunk.
#include "fuzz/picture_reader.h"
#include "imaging/formats/png_graphic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ReadPicture<imaging::TPngGraphic>(data, size);
}
