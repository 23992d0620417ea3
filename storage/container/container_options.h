// How a container is opened: the mode word of the open calls and the
// options of a container object.
#pragma once

#include <cstdint>
#include <string>

#include "storage/container/huge_file.h"

namespace storage {

// The mode word of the container's open calls, for the container itself and
// for the files in it: one access (the low two bits) or'ed with one share
// mode, or omCreate. omCreate makes a new container (always exclusive and
// writable), or a file that replaces one of that name.
enum TOpenMode : uint16_t {
  omRead = 0x00,
  omWrite = 0x01,
  omReadWrite = 0x02,
  omShareExclusive = 0x10,
  omShareDenyWrite = 0x20,
  omShareDenyNone = 0x40,
  omCreate = 0xFFFF,
};

struct TContainerOptions {
  // Empty: not encrypted. Question and answer are the recovery question of
  // a new encrypted container.
  std::string password{};
  std::string question{};
  std::string answer{};
  bool in_memory = false;  // the whole container lives in memory
  // The geometry of a new container; an opened one keeps its own.
  int32_t page_size = 4096;
  int32_t extent_page_count = 8;
  // The most bytes of one part file of a new container; -1 takes the
  // largest file the file system holds (TSoloHugeFile).
  int64_t part_size = -1;
  TPartFileFactory factory = nullptr;  // null: disk or memory part files
};

}  // namespace storage
