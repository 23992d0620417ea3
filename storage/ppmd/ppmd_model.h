// The PPMd (variant G) context model over one heap of TPpmdHeap.
//
// Heap records (offsets within the record; every number little-endian):
//
//   context, one unit:  0 u16 NumStats (0 only for the start chain's deepest
//                          context, 1 for a binary context)
//                       2 u16 SummFreq    (NumStats > 1)
//                       4 u32 Stats       (NumStats > 1: block of states)
//                       2 state OneState  (NumStats = 1: overlays 2..7)
//                       8 u32 Suffix      (0 in the order-0 context)
//   state, 6 bytes:     0 u8 Symbol, 1 u8 Freq, 2 u32 Successor
//
// A successor is 0 (none yet), a context, or kRawSuccessor | n: the model has
// seen the context only once, followed by the byte at position n of the
// piece, and builds it from the text when the state is met again.
//
// One model codes one stream; no state is shared between models.
#pragma once

#include <cstdint>
#include <cstring>

#include "storage/ppmd/ppmd_allocator.h"
#include "storage/ppmd/ppmd_range_coder.h"

namespace storage {

class TPpmdModel {
 public:
  static constexpr int kEndSymbol = -1;
  static constexpr int kDamaged = -2;

  // false when the heap cannot be had.
  bool Create(int max_order, uint32_t memory_bytes);
  // The bytes of the piece: position n holds the n-th coded byte. The
  // decoder's output grows behind the model; the model reads only bytes
  // already coded.
  void SetText(const uint8_t* text) { text_ = text; }

  // Codes a byte 0..255, or kEndSymbol, which escapes down through the
  // order-0 context. false when the model asks the coder for an impossible
  // range (a fault of the model, never of the data).
  bool EncodeSymbol(TPpmdRangeEncoder& coder, int symbol);
  // A byte, kEndSymbol, or kDamaged when the stream cannot be a valid one.
  int DecodeSymbol(TPpmdRangeDecoder& coder);
  // Updates the model with the byte just coded and moves to the next
  // position. false when the model's structure is found broken.
  bool Update();

  // How often the heap ran out and the model started afresh.
  int Restarts() const { return restarts_; }

 private:
  struct TSee {
    uint16_t summ;
    uint8_t shift;
    uint8_t count;
    uint32_t Mean();
    void Update();
  };
  struct TStateCopy {
    uint8_t symbol;
    uint8_t freq;
    uint32_t successor;
  };

  // Heap fields through memcpy: no alignment or aliasing assumptions.
  uint16_t Get16(uint32_t ref) const {
    uint16_t v;
    std::memcpy(&v, base_ + ref, 2);
    return v;
  }
  uint32_t Get32(uint32_t ref) const {
    uint32_t v;
    std::memcpy(&v, base_ + ref, 4);
    return v;
  }
  void Set16(uint32_t ref, uint32_t value) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(base_ + ref, &v, 2);
  }
  void Set32(uint32_t ref, uint32_t value) { std::memcpy(base_ + ref, &value, 4); }
  uint32_t NumStats(uint32_t ctx) const { return Get16(ctx); }
  uint32_t SummFreq(uint32_t ctx) const { return Get16(ctx + 2); }
  uint32_t Stats(uint32_t ctx) const { return Get32(ctx + 4); }
  uint32_t Suffix(uint32_t ctx) const { return Get32(ctx + 8); }
  static uint32_t OneState(uint32_t ctx) { return ctx + 2; }
  uint32_t Symbol(uint32_t state) const { return base_[state]; }
  uint32_t Freq(uint32_t state) const { return base_[state + 1]; }
  uint32_t Successor(uint32_t state) const { return Get32(state + 2); }
  void SetFreq(uint32_t state, uint32_t freq) { base_[state + 1] = static_cast<uint8_t>(freq); }
  TStateCopy ReadState(uint32_t state) const { return {base_[state], base_[state + 1], Successor(state)}; }
  void WriteState(uint32_t state, const TStateCopy& s) {
    base_[state] = s.symbol;
    base_[state + 1] = s.freq;
    Set32(state + 2, s.successor);
  }
  void SwapStates(uint32_t a, uint32_t b);
  uint32_t FindState(uint32_t ctx, uint32_t symbol) const;

  void Restart();
  void ClearMask();
  void SkipEmptyContexts();
  uint16_t& BinaryProbability();
  uint32_t MakeEscapeFrequency(uint32_t unmasked, TSee*& see);

  bool EncodeFirst(TPpmdRangeEncoder& coder, int symbol);
  void EncodeBinary(TPpmdRangeEncoder& coder, int symbol);
  bool EncodeMasked(TPpmdRangeEncoder& coder, int symbol);
  bool DecodeFirst(TPpmdRangeDecoder& coder);
  bool DecodeBinary(TPpmdRangeDecoder& coder);
  bool DecodeMasked(TPpmdRangeDecoder& coder);
  void FoundFirst(uint32_t state, uint32_t total);
  void FoundBinary(uint32_t state, uint16_t& probability);
  void EscapedBinary(uint32_t state, uint16_t& probability);
  void EscapedAll();
  void Update1(uint32_t state);
  void Update2(uint32_t state);
  void Rescale();

  bool UpdateModel();
  uint32_t BoostInSuffix(uint32_t symbol, uint32_t freq);
  bool AddToEscapedContexts(uint32_t successor);
  uint32_t CreateSuccessors(bool skip, uint32_t suffix_state);
  uint32_t UpStateFreq(uint32_t ctx, uint32_t symbol) const;

  TPpmdHeap heap_;
  uint8_t* base_ = nullptr;
  const uint8_t* text_ = nullptr;
  uint32_t pos_ = 0;
  int max_order_ = 0;
  int restarts_ = 0;
  bool broken_ = false;

  uint32_t min_context_ = 0;
  uint32_t max_context_ = 0;
  uint32_t found_state_ = 0;
  int order_fall_ = 0;
  uint32_t init_esc_ = 0;
  uint32_t prev_success_ = 0;
  uint32_t num_masked_ = 0;
  uint8_t esc_count_ = 0;
  uint8_t char_mask_[256] = {};
  uint16_t bin_summ_[128][16] = {};
  TSee see_[43][8] = {};  // escape estimation: rows by unmasked count
  TSee dummy_see_ = {};
};

}  // namespace storage
