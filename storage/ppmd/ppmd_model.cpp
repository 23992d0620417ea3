/*
 * Builds the model's start state in the heap and holds the upkeep that coding and updating share.
 * Create obtains the heap and runs Restart, which must come before any coding; Restart also serves
 * when the heap runs out later, and leaves pos_ alone because it indexes the text. Coding sets out
 * from min_context_, and found_state_ carries the coded state to the update step. Rescale can move
 * or free the block of states, so after it only found_state_ may be used, not a reference held
 * from before.
 */
#include "storage/ppmd/ppmd_model.h"

#include <cstring>

#include "storage/ppmd/ppmd_tables.h"

namespace storage {

using namespace ppmd;

// Takes the estimate out of summ; the coder adds the coded total back only on an escape. From summ
// 80 at shift 3 it returns 10 and leaves 70. A result of 0 becomes 1, so an escape keeps a range.
uint32_t TPpmdModel::TSee::Mean() {
  uint32_t r = summ >> shift;
  summ = static_cast<uint16_t>(summ - r);
  r &= 0x3FF;
  return r + (r == 0);
}

// Doubling summ while shift grows by one keeps the mean but makes later changes weigh less. At
// shift 3 the next doubling is 3 << 3 = 24 updates away.
void TPpmdModel::TSee::Update() {
  if (shift < kPeriodBits && --count == 0) {
    summ = static_cast<uint16_t>(summ + summ);
    count = static_cast<uint8_t>(3 << shift++);
  }
}

void TPpmdModel::SwapStates(uint32_t a, uint32_t b) {
  const TStateCopy t = ReadState(a);
  WriteState(a, ReadState(b));
  WriteState(b, t);
}

uint32_t TPpmdModel::FindState(uint32_t ctx, uint32_t symbol) const {
  const uint32_t n = NumStats(ctx);
  if (n == 1) return Symbol(OneState(ctx)) == symbol ? OneState(ctx) : 0;
  uint32_t s = Stats(ctx);
  for (uint32_t i = 0; i < n; ++i, s += kStateSize)
    if (Symbol(s) == symbol) return s;
  return 0;
}

bool TPpmdModel::Create(int max_order, uint32_t memory_bytes) {
  if (max_order < 1 || max_order > 16 || !heap_.Create(memory_bytes)) return false;
  base_ = heap_.Base();
  max_order_ = max_order;
  pos_ = 0;
  restarts_ = 0;
  broken_ = false;
  Restart();
  return true;
}

// The start state: the order-0 context holds all 256 bytes with frequency 1;
// a chain of contexts of orders 1 to the model order follows byte 0, the
// deepest one still empty; coding starts one order below the deepest.
void TPpmdModel::Restart() {
  heap_.Reset();
  ClearMask();
  const uint32_t root = heap_.AllocContext();
  Set16(root, 256);
  // 256 frequencies of 1, plus 1 for the escape.
  Set16(root + 2, 257);
  Set32(root + 8, 0);
  const uint32_t stats = heap_.AllocUnits(256 / 2);
  Set32(root + 4, stats);
  for (uint32_t i = 0; i < 256; ++i) WriteState(stats + i * kStateSize, {static_cast<uint8_t>(i), 1, 0});
  uint32_t previous = root;
  uint32_t zero_state = stats;
  for (int order = 1; order <= max_order_; ++order) {
    const uint32_t ctx = heap_.AllocContext();
    Set32(zero_state + 2, ctx);
    Set32(ctx + 8, previous);
    if (order == max_order_) {
      Set16(ctx, 0);
      WriteState(OneState(ctx), {0, 0, 0});
    } else {
      Set16(ctx, 1);
      zero_state = OneState(ctx);
      WriteState(zero_state, {0, 1, 0});
      min_context_ = ctx;
    }
    previous = ctx;
  }
  if (max_order_ == 1) min_context_ = root;
  max_context_ = min_context_;
  found_state_ = 0;
  order_fall_ = 1;
  prev_success_ = 0;
  init_esc_ = 0;
  num_masked_ = 0;

  // Row i serves frequency i + 1, so the escape share shrinks as the frequency grows.
  for (int i = 0; i < 128; ++i)
    for (int k = 0; k < 16; ++k) bin_summ_[i][k] = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
  for (int i = 0; i < kSeeRows; ++i)
    for (int k = 0; k < kSeeColumns; ++k) see_[i][k] = {static_cast<uint16_t>((4 * i + 10) << 3), 3, 3};
  // A shift of kPeriodBits keeps TSee::Update from changing it.
  dummy_see_ = {0, kPeriodBits, 64};
}

void TPpmdModel::ClearMask() {
  std::memset(char_mask_, 0, sizeof(char_mask_));
  // A byte is masked when its mark equals esc_count_, so the count must differ from the zeros just
  // written.
  esc_count_ = 1;
}

// An empty context predicts nothing: the coder passes it for free.
void TPpmdModel::SkipEmptyContexts() {
  while (NumStats(min_context_) == 0) {
    ++order_fall_;
    min_context_ = Suffix(min_context_);
  }
}

// Halves the frequencies of the current context, keeps them sorted, drops
// the symbols that reach 0 and moves the found state to the front.
void TPpmdModel::Rescale() {
  const uint32_t stats = Stats(min_context_);
  const uint32_t old_ns = NumStats(min_context_);
  for (uint32_t s = found_state_; s != stats; s -= kStateSize) SwapStates(s, s - kStateSize);
  SetFreq(stats, Freq(stats) + 4);
  Set16(min_context_ + 2, SummFreq(min_context_) + 4);
  int esc = static_cast<int>(SummFreq(min_context_)) - static_cast<int>(Freq(stats));
  // Symbols may leave a context only at the model order: no longer context
  // can hold them there.
  const uint32_t adder = (order_fall_ != 0 || Suffix(min_context_) == 0) ? 1 : 0;
  // With adder 1 a frequency of 1 stays 1; with adder 0 it becomes 0 and the symbol drops out.
  uint32_t sum = (Freq(stats) + adder) >> 1;
  SetFreq(stats, sum);
  for (uint32_t i = 1; i < old_ns; ++i) {
    const uint32_t s = stats + i * kStateSize;
    esc -= static_cast<int>(Freq(s));
    const uint32_t freq = (Freq(s) + adder) >> 1;
    SetFreq(s, freq);
    sum += freq;
    if (freq > Freq(s - kStateSize)) {
      const TStateCopy moving = ReadState(s);
      uint32_t p = s;
      do {
        WriteState(p, ReadState(p - kStateSize));
        p -= kStateSize;
      } while (p != stats && moving.freq > Freq(p - kStateSize));
      WriteState(p, moving);
    }
  }
  uint32_t new_ns = old_ns;
  // Sorting has put the zeros last; the first state was raised by 4 and ends the loop below.
  if (Freq(stats + (old_ns - 1) * kStateSize) == 0) {
    uint32_t zeros = 0;
    while (Freq(stats + (new_ns - 1) * kStateSize) == 0) {
      ++zeros;
      --new_ns;
    }
    esc += static_cast<int>(zeros);
    Set16(min_context_, new_ns);
    if (new_ns == 1) {
      TStateCopy only = ReadState(stats);
      // Scales the lone frequency down along with the escape share: 20 with esc 5 goes to 10, then
      // 5, as esc goes to 2, then 1.
      do {
        only.freq = static_cast<uint8_t>(only.freq - (only.freq >> 1));
        esc >>= 1;
      } while (esc > 1);
      // The state was copied out first, because a freed block holds a list link and OneState
      // overlays the Stats reference.
      heap_.FreeUnits(stats, (old_ns + 1) >> 1);
      WriteState(OneState(min_context_), only);
      found_state_ = OneState(min_context_);
      return;
    }
  }
  // Rounds up, so an escape share of 1 survives.
  esc -= esc >> 1;
  Set16(min_context_ + 2, sum + static_cast<uint32_t>(esc));
  const uint32_t n0 = (old_ns + 1) >> 1;
  const uint32_t n1 = (new_ns + 1) >> 1;
  // Two states fit one unit; the block may move, hence the fresh read of Stats below.
  if (n0 != n1) Set32(min_context_ + 4, heap_.ShrinkUnits(stats, n0, n1));
  found_state_ = Stats(min_context_);
}

}  // namespace storage
