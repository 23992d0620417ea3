/*
 * Builds one output file from a stub program and a container. MakeSFX checks the inputs and opens
 * the container, then WriteProgram copies the stub, has the container add its part header and
 * joined content through CopyToStream, and finally patches the part size inside that header. If
 * writing fails, the half-made output is deleted and the exception goes on to the caller. Execute
 * bits are set only on a finished file.
 */
#include "storage/container/sfx_program.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/le_bytes.h"
#include "platform/base/stream.h"
#include "storage/container/huge_file.h"

namespace storage {

namespace {

constexpr int64_t kCopyChunk = 524288;
constexpr int64_t kPartSizeOffset = 8;

[[noreturn]] void CannotOpen(const std::string& name) {
  throw base::Exception("MakeSFX - Cannot open file " + name);
}

// Creating the output must never truncate an input before it is read.
void CheckOutputIsNoInput(const std::string& output, const std::string& stub,
                          TSoloHugeFile& container) {
  if (base::SameFile(output, stub)) CannotOpen(output);
  for (int k = 0; k < container.PartCount(); ++k)
    if (base::SameFile(output, container.Part(k).FileName())) CannotOpen(output);
}

// Each read bit, shifted right by two, becomes the execute bit of the same class: 0644 gives 0755,
// and 0640 gives 0750. If stat fails, the mode stays as it is and nothing is raised.
void SetExecutable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  chmod(path.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
}

void WriteProgram(TSoloHugeFile& container, const std::string& stub_name,
                  const std::string& output_name) {
  base::TFileStream stub(stub_name, base::fmOpenRead | base::fmShareDenyNone);
  base::TFileStream output(output_name, base::fmCreate);
  const int64_t stub_size = stub.Size();
  if (stub_size > 0) output.CopyFrom(stub, stub_size);
  container.CopyToStream(output);
  uint8_t part_size[8];
  // With a stub of 1000 bytes and 5000 bytes of content the sum is 1000 + 280 + 5000 = 6280. A
  // source part size of 4000 is raised to 6280, while one of 10000 is kept.
  base::le::PutI64(
      part_size, std::max(container.PartSize(), stub_size + kPartHeaderSize + container.GetSize()));
  output.Seek(stub_size + kPartSizeOffset, base::TSeekOrigin::soBeginning);
  output.WriteBuffer(part_size, sizeof part_size);
}

}  // namespace

// Puts both streams back where they were on a normal return, so dest ends at the start of the new
// header and not behind the content. A caller that goes on writing must seek first.
void TSoloHugeFile::CopyToStream(base::TStream& dest) {
  const int64_t position = position_;
  const int64_t dest_position = dest.Position();
  const std::vector<uint8_t> header = MakePartHeader();
  dest.WriteBuffer(header.data(), kPartHeaderSize);
  SetPosition(0);
  // At least one byte, so an empty container still gets a valid buffer while the loop below does
  // not run. A size of 1200000 moves as 524288, 524288 and 151424 bytes.
  std::vector<uint8_t> buffer(size_t(std::min(kCopyChunk, std::max<int64_t>(size_, 1))));
  for (int64_t left = size_; left > 0;) {
    const auto n = int32_t(std::min<int64_t>(left, int64_t(buffer.size())));
    ReadBuffer(buffer.data(), n);
    dest.WriteBuffer(buffer.data(), n);
    left -= n;
  }
  SetPosition(position);
  dest.SetPosition(dest_position);
}

void MakeSFX(const std::string& container_file_name, const std::string& sfx_stub_file_name,
             const std::string& output_file_name) {
  if (sfx_stub_file_name.empty()) throw base::Exception("MakeSFX - SFXStub file name is blank");
  if (!base::FileExists(sfx_stub_file_name)) CannotOpen(sfx_stub_file_name);
  if (!base::FileExists(container_file_name)) CannotOpen(container_file_name);
  TSoloHugeFile container(container_file_name, true, false, false, -1);
  if (!container.Open(false, false)) CannotOpen(container_file_name);
  CheckOutputIsNoInput(output_file_name, sfx_stub_file_name, container);
  // The checks stay outside this block: an output refused because it is also an input must not
  // reach the DeleteFile below.
  try {
    WriteProgram(container, sfx_stub_file_name, output_file_name);
  } catch (...) {
    base::DeleteFile(output_file_name);
    throw;
  }
  SetExecutable(output_file_name);
}

}  // namespace storage
