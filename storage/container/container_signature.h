// The two signature texts of the container format: the part header's
// "SOLOPART" and the container header's "SOLOCNTR" (8 bytes each).
//
// A program that carries this code may later hold an album joined to its
// own file, and finds it by scanning that file for the signatures; so they
// never stand as constants in a program image. They are built at run time
// from lower-case bytes that the compiler cannot fold.
#pragma once

#include <cstdint>
#include <string>

namespace storage {

constexpr int32_t kSignatureSize = 8;

const std::string& PartSignature();
const std::string& ContainerSignature();

}  // namespace storage
