/*
 * Runs an action over a buffer, stream, file or text and passes it down a chain of protection
 * objects. Files and texts are handled as streams, streams as chunks of up to 4096 bytes, and each
 * run is framed by one BeginAction and one EndAction around its ProcessChunk calls. The base
 * versions of these three merely forward to the next object, so a derived class overrides them to
 * do work of its own. A process-wide hook is told the progress of streams.
 */
#include "storage/crypto/protection.h"

#include <vector>

#include "platform/base/fs.h"
#include "platform/base/installed_hook.h"
#include "platform/base/stream.h"
#include "platform/base/strings.h"
#include "storage/crypto/string_format.h"

namespace storage {
namespace {

constexpr int32_t kChunkSize = 4096;

base::TInstalledHook<TProtectionProgress>& ProgressHook() {
  static base::TInstalledHook<TProtectionProgress> hook;
  return hook;
}

void ReportProgress(int64_t done, int64_t total) {
  // A local copy, so the test and the call use the same hook even if another is installed in
  // between.
  const TProtectionProgress hook = ProgressHook().Get();
  if (hook) hook(done, total);
}

}  // namespace

void SetProtectionProgress(TProtectionProgress hook) {
  ProgressHook().Set(std::move(hook));
}

TProtection::TProtection(std::shared_ptr<TProtection> protection) {
  SetProtection(std::move(protection));
}

TProtection::~TProtection() = default;

void TProtection::SetProtection(std::shared_ptr<TProtection> protection) {
  if (protection == protection_) return;
  // Starts at the new object itself, so self-chaining is caught too. With A chained to B,
  // B.SetProtection(A) walks A, then B, meets this and throws before protection_ changes. As each
  // new link is checked, the chain holds no ring and the walk ends.
  for (const TProtection* p = protection.get(); p != nullptr; p = p->protection_.get()) {
    if (p == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
  }
  protection_ = std::move(protection);
}

void TProtection::BeginAction(TPAction action) {
  if (protection_) protection_->BeginAction(action);
}

void TProtection::EndAction(TPAction action) {
  if (protection_) protection_->EndAction(action);
}

void TProtection::ProcessChunk(void* buffer, int32_t size, TPAction action) {
  if (protection_) protection_->ProcessChunk(buffer, size, action);
}

int32_t TProtection::ProcessBuffer(void* buffer, int32_t size, TPAction action) {
  BeginAction(action);
  ProcessChunk(buffer, size, action);
  EndAction(action);
  return size;
}

void TProtection::ProcessStream(base::TStream* source, base::TStream* dest, int32_t data_size,
                                TPAction action) {
  if (source == nullptr) return;
  if (dest == nullptr) dest = source;
  if (data_size < 0) {
    data_size = static_cast<int32_t>(source->Size());
    source->SetPosition(0);
  }
  BeginAction(action);
  std::vector<uint8_t> chunk(kChunkSize);
  // Each side keeps its own position because both may be one stream, whose single position moves
  // with every read and write.
  int64_t source_position = source->Position();
  int64_t dest_position = dest->Position();
  int64_t left = data_size;
  while (left > 0) {
    source->SetPosition(source_position);
    const int64_t got = source->Read(chunk.data(), std::min<int64_t>(left, kChunkSize));
    // Input that ends early stops the loop without an error; EndAction still runs.
    if (got <= 0) break;
    source_position += got;
    ProcessChunk(chunk.data(), static_cast<int32_t>(got), action);
    if (action != paCalc) {
      dest->SetPosition(dest_position);
      dest->WriteBuffer(chunk.data(), got);
      dest_position += got;
    }
    left -= got;
    ReportProgress(data_size - left, data_size);
  }
  EndAction(action);
}

void TProtection::ProcessFile(const std::string& source_name, const std::string& dest_name,
                              TPAction action) {
  // A blank dest_name means in place, except for paCalc, which writes nothing and so can open the
  // source read-only and shared.
  const bool separate = !base::SameFile(source_name, dest_name) &&
                        (!base::Trim(dest_name).empty() || action == paCalc);
  if (!separate) {
    base::TFileStream file(source_name, base::fmOpenReadWrite | base::fmShareExclusive);
    ProcessStream(&file, &file, -1, action);
    return;
  }
  base::TFileStream source(source_name, base::fmOpenRead | base::fmShareDenyNone);
  if (action == paCalc) {
    ProcessStream(&source, nullptr, -1, action);
    return;
  }
  base::TFileStream dest(dest_name, base::fmCreate);
  ProcessStream(&source, &dest, -1, action);
  dest.SetSize(dest.Position());
}

std::string TProtection::ProcessText(const std::string& source, TPAction action, int32_t format) {
  if (source.empty()) return "";
  const std::string input = action == paDecode ? FormatToBytes(source, format) : source;
  base::TMemoryStream stream(std::vector<uint8_t>(input.begin(), input.end()));
  ProcessStream(&stream, &stream, -1, action);
  std::string bytes(stream.Bytes().begin(), stream.Bytes().end());
  return action == paDecode ? bytes : BytesToFormat(bytes, format);
}

}  // namespace storage
