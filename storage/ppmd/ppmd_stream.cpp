#include "storage/ppmd/ppmd_stream.h"

#include <memory>

#include "platform/base/le_bytes.h"
#include "storage/ppmd/ppmd_model.h"

namespace storage {

namespace {

constexpr uint32_t kHeadSize = 4;

}  // namespace

uint32_t PpmdStreamHead(int order, uint32_t memory_mib) {
  return static_cast<uint32_t>(order - 1) | (memory_mib - 1) << 4 | kPpmdVariantG << 12;
}

bool PpmdEncodeStream(const uint8_t* in, uint32_t size, int order, uint32_t memory_mib, uint8_t* out,
                      uint32_t capacity, uint32_t& written, TPpmdStreamStats* stats) {
  written = 0;
  if (capacity < kHeadSize || order < 1 || order > 16 || memory_mib < 1 || memory_mib > 256) return false;
  base::le::PutU32(out, PpmdStreamHead(order, memory_mib));
  // The model with its tables is too large for the stack.
  auto model = std::make_unique<TPpmdModel>();
  if (!model->Create(order, memory_mib << 20)) return false;
  model->SetText(in);
  TPpmdRangeEncoder coder(out + kHeadSize, capacity - kHeadSize);
  for (uint32_t i = 0; i < size; ++i) {
    if (!model->EncodeSymbol(coder, in[i]) || !model->Update()) return false;
    coder.Normalize();
    if (coder.Overflow()) return false;
  }
  if (!model->EncodeSymbol(coder, TPpmdModel::kEndSymbol)) return false;
  coder.Flush();
  if (coder.Overflow()) return false;
  if (stats != nullptr) stats->restarts = model->Restarts();
  written = kHeadSize + coder.Written();
  return true;
}

bool PpmdDecodeStream(const uint8_t* in, uint32_t size, uint8_t* out, uint32_t capacity, uint32_t& produced,
                      TPpmdStreamStats* stats) {
  produced = 0;
  if (size < kHeadSize) return false;
  const uint32_t head = base::le::U32(in);
  if (head >> 12 != kPpmdVariantG) return false;
  const int order = static_cast<int>(head & 0xF) + 1;
  const uint32_t memory_mib = ((head >> 4) & 0xFF) + 1;
  auto model = std::make_unique<TPpmdModel>();
  if (!model->Create(order, memory_mib << 20)) return false;
  model->SetText(out);
  TPpmdRangeDecoder coder(in + kHeadSize, size - kHeadSize);
  for (;;) {
    const int symbol = model->DecodeSymbol(coder);
    if (symbol == TPpmdModel::kEndSymbol) break;
    // A damaged stream may never end: it stops at the room it was given.
    if (symbol < 0 || produced == capacity) return false;
    out[produced++] = static_cast<uint8_t>(symbol);
    if (!model->Update()) return false;
    coder.Normalize();
    if (coder.Overrun()) return false;
  }
  if (stats != nullptr) stats->restarts = model->Restarts();
  // A sound stream codes at least one byte (no piece is empty) and ends
  // exactly at its last flush byte.
  return produced > 0 && !coder.Overrun() && coder.Consumed() == size - kHeadSize;
}

}  // namespace storage
