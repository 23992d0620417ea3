// Self-contained program files: a program's bytes followed by a container,
// which the program later opens as its own database (the base scan of the
// part-file layer finds it).
//
//   offset     size  content
//   0          S     the stub program, unchanged (S = its size)
//   S          280   part header: "SOLOPART", PartSize, no next part
//   S + 280    L     the container's logical content, all parts joined
//                    without their part headers (L = its logical size),
//                    starting with the container header "SOLOCNTR"
//
// PartSize is max(the source's part size, S + 280 + L): the output is always
// one part, and the whole container lies inside it. Bytes appended to the
// file later (an options section) count into the logical size without harm;
// the container header bounds what is used.
//
// The container is copied as it is, free pages included, which may still
// hold deleted pictures (in the clear for an unencrypted album): an album
// should be compacted before it is given away.
#pragma once

#include <string>

namespace storage {

// Raises "MakeSFX - SFXStub file name is blank", and "MakeSFX - Cannot open
// file <name>" for a missing stub or container, a container that does not
// open, or an output that is the stub or a part of the container. The output
// gets execute bits where it may be read.
void MakeSFX(const std::string& container_file_name, const std::string& sfx_stub_file_name,
             const std::string& output_file_name);

}  // namespace storage
