// A JPEG picture read from memory (baseline, progressive, damaged).
#include "fuzz/picture_reader.h"
#include "imaging/formats/jpeg_graphic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::ReadPicture<imaging::TJpegGraphic>(data, size);
}
