// A table manager's working memory for its BLOB values: the bytes of the
// blocks, a plain value read from a stream that is not in memory, and one
// level 1 coder (storage/compression.h) reset for every value. One table
// manager writes and reads its values one at a time, so these serve them
// all without an allocation or a coder set-up per value.
#pragma once

#include "storage/compression.h"

namespace engine {

using storage::TScratch;
using storage::TZlibLevel1;

struct TBlobCoding {
  TScratch packed;
  TScratch plain;
  TZlibLevel1 zlib;
};

}  // namespace engine
