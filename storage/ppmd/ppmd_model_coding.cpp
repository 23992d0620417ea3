/*
 * Codes one symbol by walking from the current context towards order 0, escaping until a context
 * holds the symbol. Encoder and decoder make the same model changes in the same order, so their
 * frequencies, masks and estimates stay equal; a change to one side needs its twin on the other. A
 * nonzero found_state_ ends the walk and is what Update works from. Each range must be passed to
 * the coder before the model adapts, since the Found, Escaped and Update helpers alter the numbers
 * it was made of.
 */
#include "storage/ppmd/ppmd_model.h"

#include <cstring>

#include "storage/ppmd/ppmd_tables.h"

namespace storage {

using namespace ppmd;

// Needs a context with one symbol of frequency 1 or more, as row 0 is frequency 1. The result
// refers into bin_summ_, so the caller codes with it and then adapts it in place.
uint16_t& TPpmdModel::BinaryProbability() {
  const uint32_t freq = Freq(OneState(min_context_));
  const uint32_t row = (freq > 128 ? 128 : freq) - 1;
  const uint32_t suffix_symbols = NumStats(Suffix(min_context_));
  return bin_summ_[row][prev_success_ + BinaryColumn(suffix_symbols)];
}

uint32_t TPpmdModel::MakeEscapeFrequency(uint32_t unmasked, TSee*& see) {
  const uint32_t ns = NumStats(min_context_);
  // With all 256 bytes present only kEndSymbol can escape, so the least frequency will do. This
  // also catches the order-0 context, which has no suffix for the lines below to follow.
  if (ns == 256) {
    see = &dummy_see_;
    return 1;
  }
  // Three yes-or-no facts make the column. With 5 symbols, 3 of them masked, SummFreq 40 and 9
  // symbols in the suffix: 2 < 4 gives 1, 40 < 55 gives 2, 3 > 2 gives 4, so column 7.
  const int column = (unmasked < NumStats(Suffix(min_context_)) - ns) + 2 * (SummFreq(min_context_) < 11 * ns) +
                     4 * (num_masked_ > unmasked);
  see = &see_[SeeRow(unmasked)][column];
  return see->Mean();
}

void TPpmdModel::FoundFirst(uint32_t state, uint32_t total) {
  const uint32_t freq = Freq(state);
  // Judged on the values before the increase: 6 of 11 counts as a success, 6 of 12 does not.
  prev_success_ = 2 * freq > total;
  found_state_ = state;
  SetFreq(state, freq + 4);
  Set16(min_context_ + 2, SummFreq(min_context_) + 4);
  if (freq + 4 > kMaxFreq) Rescale();
}

void TPpmdModel::FoundBinary(uint32_t state, uint16_t& probability) {
  probability = static_cast<uint16_t>(probability + kInterval - Mean(probability));
  found_state_ = state;
  // The limit matches the 128 rows of bin_summ_.
  if (Freq(state) < 128) SetFreq(state, Freq(state) + 1);
  prev_success_ = 1;
}

void TPpmdModel::EscapedBinary(uint32_t state, uint16_t& probability) {
  probability = static_cast<uint16_t>(probability - Mean(probability));
  // Kept for AddToEscapedContexts, which adds it to SummFreq when this context gains its second
  // symbol.
  init_esc_ = kExpEscape[probability >> 10];
  num_masked_ = 1;
  char_mask_[Symbol(state)] = esc_count_;
  prev_success_ = 0;
  found_state_ = 0;
}

void TPpmdModel::EscapedAll() {
  const uint32_t n = NumStats(min_context_);
  uint32_t s = Stats(min_context_);
  for (uint32_t i = 0; i < n; ++i, s += kStateSize) char_mask_[Symbol(s)] = esc_count_;
  // Counts all symbols here, not just the new ones: a shorter context also holds the symbols of
  // the longer one, so an equal NumStats there means nothing new.
  num_masked_ = n;
  found_state_ = 0;
}

// Needs a state behind the first, as it compares with the one before. One swap is enough to follow
// a step of 4 roughly; if there is no swap, the state is no larger than a neighbour within
// kMaxFreq and needs no rescale.
void TPpmdModel::Update1(uint32_t state) {
  found_state_ = state;
  SetFreq(state, Freq(state) + 4);
  Set16(min_context_ + 2, SummFreq(min_context_) + 4);
  if (Freq(state) > Freq(state - kStateSize)) {
    SwapStates(state, state - kStateSize);
    found_state_ = state - kStateSize;
    if (Freq(found_state_) > kMaxFreq) Rescale();
  }
}

void TPpmdModel::Update2(uint32_t state) {
  found_state_ = state;
  SetFreq(state, Freq(state) + 4);
  Set16(min_context_ + 2, SummFreq(min_context_) + 4);
  if (Freq(state) > kMaxFreq) Rescale();
  // Makes every mark stale at once without clearing the mask. When the count wraps to 0, Update
  // calls ClearMask.
  ++esc_count_;
}

// ---- encoding ----

bool TPpmdModel::EncodeSymbol(TPpmdRangeEncoder& coder, int symbol) {
  SkipEmptyContexts();
  if (NumStats(min_context_) != 1) {
    if (!EncodeFirst(coder, symbol)) return false;
  } else {
    EncodeBinary(coder, symbol);
  }
  while (found_state_ == 0) {
    coder.Normalize();
    do {
      ++order_fall_;
      min_context_ = Suffix(min_context_);
      // Escaping from order 0 is the end symbol. No state is found then, so Update must not
      // follow.
      if (min_context_ == 0) return true;
    } while (NumStats(min_context_) == num_masked_);
    if (!EncodeMasked(coder, symbol)) return false;
  }
  return true;
}

// Symbols take consecutive ranges and the escape gets the rest: frequencies 5 and 3 of total 10
// give 0..4, 5..7 and 8..9. kEndSymbol is negative and matches no byte, so it ends in the escape.
bool TPpmdModel::EncodeFirst(TPpmdRangeEncoder& coder, int symbol) {
  const uint32_t total = SummFreq(min_context_);
  const uint32_t n = NumStats(min_context_);
  uint32_t s = Stats(min_context_);
  if (static_cast<int>(Symbol(s)) == symbol) {
    if (!coder.Encode(0, Freq(s), total)) return false;
    FoundFirst(s, total);
    return true;
  }
  prev_success_ = 0;
  uint32_t low = Freq(s);
  for (uint32_t i = 1; i < n; ++i) {
    s += kStateSize;
    if (static_cast<int>(Symbol(s)) == symbol) {
      if (!coder.Encode(low, Freq(s), total)) return false;
      Update1(s);
      return true;
    }
    low += Freq(s);
  }
  if (low >= total || !coder.Encode(low, total - low, total)) return false;
  EscapedAll();
  return true;
}

void TPpmdModel::EncodeBinary(TPpmdRangeEncoder& coder, int symbol) {
  uint16_t& probability = BinaryProbability();
  const uint32_t state = OneState(min_context_);
  if (static_cast<int>(Symbol(state)) == symbol) {
    coder.EncodeShift(0, probability, kTotalBits);
    FoundBinary(state, probability);
  } else {
    coder.EncodeShift(probability, kBinScale - probability, kTotalBits);
    EscapedBinary(state, probability);
  }
}

bool TPpmdModel::EncodeMasked(TPpmdRangeEncoder& coder, int symbol) {
  const uint32_t n = NumStats(min_context_);
  TSee* see = nullptr;
  const uint32_t esc = MakeEscapeFrequency(n - num_masked_, see);
  uint32_t s = Stats(min_context_);
  uint32_t sum = 0;
  uint32_t low = 0;
  uint32_t hit = 0;
  for (uint32_t i = 0; i < n; ++i, s += kStateSize) {
    if (char_mask_[Symbol(s)] == esc_count_) continue;
    if (static_cast<int>(Symbol(s)) == symbol) {
      low = sum;
      hit = s;
    }
    // The sum goes on past the hit, because the total needs every unmasked frequency.
    sum += Freq(s);
  }
  const uint32_t total = sum + esc;
  if (hit != 0) {
    if (!coder.Encode(low, Freq(hit), total)) return false;
    see->Update();
    Update2(hit);
    return true;
  }
  if (!coder.Encode(sum, esc, total)) return false;
  // Pays the estimate back with interest. If Mean took 80 down to 70, an escape at total 20 makes
  // it 90 and the next estimate 11 at shift 3; without an escape it would be 8.
  see->summ = static_cast<uint16_t>(see->summ + total);
  EscapedAll();
  return true;
}

// ---- decoding ----

int TPpmdModel::DecodeSymbol(TPpmdRangeDecoder& coder) {
  SkipEmptyContexts();
  const bool ok = NumStats(min_context_) != 1 ? DecodeFirst(coder) : DecodeBinary(coder);
  if (!ok) return kDamaged;
  while (found_state_ == 0) {
    coder.Normalize();
    do {
      ++order_fall_;
      min_context_ = Suffix(min_context_);
      if (min_context_ == 0) return kEndSymbol;
    } while (NumStats(min_context_) == num_masked_);
    if (!DecodeMasked(coder)) return kDamaged;
  }
  // Read through found_state_, which the helpers keep right when a swap or Rescale moves the
  // state.
  return static_cast<int>(Symbol(found_state_));
}

bool TPpmdModel::DecodeFirst(TPpmdRangeDecoder& coder) {
  const uint32_t total = SummFreq(min_context_);
  const uint32_t n = NumStats(min_context_);
  const uint32_t count = coder.GetCount(total);
  // No range covers such a count, so the stream is damaged.
  if (count >= total) return false;
  uint32_t s = Stats(min_context_);
  uint32_t high = Freq(s);
  if (count < high) {
    coder.Decode(0, high);
    FoundFirst(s, total);
    return true;
  }
  prev_success_ = 0;
  // Here high is the upper end of each range, so the first one above count is the symbol's.
  for (uint32_t i = 1; i < n; ++i) {
    s += kStateSize;
    high += Freq(s);
    if (count < high) {
      coder.Decode(high - Freq(s), Freq(s));
      Update1(s);
      return true;
    }
  }
  if (high >= total) return false;
  coder.Decode(high, total - high);
  EscapedAll();
  return true;
}

bool TPpmdModel::DecodeBinary(TPpmdRangeDecoder& coder) {
  uint16_t& probability = BinaryProbability();
  const uint32_t state = OneState(min_context_);
  const uint32_t count = coder.GetCountShift(kTotalBits);
  if (count >= kBinScale) return false;
  if (count < probability) {
    // FoundBinary changes probability through the reference, so the range is removed first.
    coder.Decode(0, probability);
    FoundBinary(state, probability);
  } else {
    coder.Decode(probability, kBinScale - probability);
    EscapedBinary(state, probability);
  }
  return true;
}

bool TPpmdModel::DecodeMasked(TPpmdRangeDecoder& coder) {
  const uint32_t n = NumStats(min_context_);
  TSee* see = nullptr;
  const uint32_t esc = MakeEscapeFrequency(n - num_masked_, see);
  // The total must be known before the count can be read, so the unmasked states are gathered
  // first and searched afterwards. A context has at most 256.
  uint32_t unmasked[256];
  uint32_t count_unmasked = 0;
  uint32_t sum = 0;
  uint32_t s = Stats(min_context_);
  for (uint32_t i = 0; i < n; ++i, s += kStateSize) {
    if (char_mask_[Symbol(s)] == esc_count_) continue;
    unmasked[count_unmasked++] = s;
    sum += Freq(s);
  }
  const uint32_t total = sum + esc;
  const uint32_t count = coder.GetCount(total);
  if (count >= total) return false;
  if (count < sum) {
    uint32_t high = 0;
    for (uint32_t i = 0; i < count_unmasked; ++i) {
      const uint32_t state = unmasked[i];
      high += Freq(state);
      if (count < high) {
        coder.Decode(high - Freq(state), Freq(state));
        see->Update();
        Update2(state);
        return true;
      }
    }
  }
  coder.Decode(sum, esc);
  see->summ = static_cast<uint16_t>(see->summ + total);
  EscapedAll();
  return true;
}

}  // namespace storage
