/*
 * Hands out BLOB streams by field slot and recycles them within the thread. Renew and Ensure draw
 * on the spares before making a new stream, and streams given up go back through ReleaseStream. A
 * field number must pass HasSlot before it is used here.
 */
#include "engine/dataset/blob_stream_set.h"

namespace engine {

namespace {

constexpr size_t kSpareStreams = 4;
constexpr size_t kSpareCapacity = size_t(16) << 20;

std::vector<std::unique_ptr<base::TMemoryStream>>& SpareStreams() {
  thread_local std::vector<std::unique_ptr<base::TMemoryStream>> spares;
  return spares;
}

std::unique_ptr<base::TMemoryStream> NewStream() {
  auto& spares = SpareStreams();
  if (spares.empty()) return std::make_unique<base::TMemoryStream>();
  std::unique_ptr<base::TMemoryStream> s = std::move(spares.back());
  spares.pop_back();
  return s;
}

void ReleaseStream(std::unique_ptr<base::TMemoryStream>& stream) {
  if (!stream) return;
  stream->Clear();
  auto& spares = SpareStreams();
  // A fifth spare, or a stream with over 16 MiB of capacity, is freed by the reset below.
  if (spares.size() < kSpareStreams && stream->Bytes().capacity() <= kSpareCapacity)
    spares.push_back(std::move(stream));
  stream.reset();
}

}  // namespace

void TBlobStreamSet::Reset(size_t field_count) {
  // Clearing the slots alone would free their streams instead of offering them to the spares.
  ReleaseAll();
  slots_.clear();
  slots_.resize(field_count);
}

base::TMemoryStream& TBlobStreamSet::Renew(int32_t field_no) {
  std::unique_ptr<base::TMemoryStream>& s = slots_[static_cast<size_t>(field_no)].stream;
  ReleaseStream(s);
  s = NewStream();
  return *s;
}

base::TMemoryStream& TBlobStreamSet::Ensure(int32_t field_no) {
  std::unique_ptr<base::TMemoryStream>& s = slots_[static_cast<size_t>(field_no)].stream;
  if (!s) s = NewStream();
  return *s;
}

void TBlobStreamSet::Release(int32_t field_no) {
  ReleaseStream(slots_[static_cast<size_t>(field_no)].stream);
}

void TBlobStreamSet::ReleaseAll() {
  for (TSlot& slot : slots_) ReleaseStream(slot.stream);
}

}  // namespace engine
