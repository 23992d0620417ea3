/*
 * Predicts each byte from the bytes before it and codes it with a range coder, falling back to
 * ever shorter contexts until one knows the byte. EncodeSymbol or DecodeSymbol follows the suffix
 * links down from min_context_ and leaves the hit in found_state_; Update then teaches the
 * contexts passed on the way and selects the next one. Contexts and states live in one heap and
 * refer to each other by byte offset, with 0 for none. Encoder and decoder must make matching
 * calls in the same order, because coding a symbol changes the frequencies and estimators that
 * later predictions rest on. When the heap runs out, both restart at the same byte and go on.
 */
#include "storage/ppmd_model.h"

#include <cstring>

namespace storage {

namespace {

// A frequency takes one byte of a state. A hit at 124 makes 128 and Rescale adds 4 more before
// halving, so a context of several symbols peaks at 132, which still fits.
constexpr uint32_t kMaxFreq = 124;
constexpr int kTotalBits = 14;
constexpr uint32_t kBinScale = 1u << kTotalBits;
constexpr uint32_t kInterval = 128;
constexpr int kPeriodBits = 7;
constexpr uint32_t kStateSize = 6;
// Marks a successor that is a position in the text and not yet a context: position 40 is stored as
// 0x80000028.
constexpr uint32_t kRawSuccessor = 0x80000000u;
// More states than the deepest model order can chain.
constexpr int kMaxPending = 64;

// Initial escape of a binary context, by column: even columns after a miss,
// odd ones after a hit; pairs for suffixes of 1, 2, 3-6, 7-50 and more symbols.
constexpr uint16_t kInitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC,
                                      0x64A1, 0x5ABC, 0x64A1, 0x5ABC, 0x64A1, 0x5ABC,
                                      0x6632, 0x6051, 0x6632, 0x6051};
// Escape estimate of a context's first escape, by binary probability / 1024.
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// Steps that widen as the counts grow, worked out once instead of at each symbol. The bin indexes
// are even, which leaves the lowest bit to prev_success_: a suffix of 3 symbols gives 4, hence
// column 4 or 5. The rows run from 0 to 42: counts 5 and 6 share row 4, 13 to 16 share row 8, and
// 256 gives 16 + 211 / 8 = 42.
struct TIndexTables {
  uint8_t ns_to_bin_index[256];  // by the suffix's symbol count - 1
  uint8_t diff_to_see_row[256];  // by the unmasked symbol count - 1
  TIndexTables() {
    for (int n = 1; n <= 256; ++n) {
      ns_to_bin_index[n - 1] = static_cast<uint8_t>(n <= 6 ? 2 * (n - 1) : n <= 50 ? 12 : 14);
      const int row = n <= 4 ? n - 1 : n <= 12 ? 4 + (n - 5) / 2 : n <= 44 ? 8 + (n - 13) / 4 : 16 + (n - 45) / 8;
      diff_to_see_row[n - 1] = static_cast<uint8_t>(row);
    }
  }
};

const TIndexTables& IndexTables() {
  static const TIndexTables tables;
  return tables;
}

// One 128th of the probability, rounded up from a remainder of 96: 95 gives 0, 96 gives 1 and 8594
// gives 67.
uint32_t Mean(uint32_t probability) { return (probability + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

bool IsContext(uint32_t successor) { return successor != 0 && (successor & kRawSuccessor) == 0; }

}  // namespace

// Takes the average out of the running sum, so each call changes the estimator and must happen
// once per coded symbol. A sum of 80 with shift 3 yields 10 and leaves 70; an escape later adds
// its total back. The result is never 0, as an escape of size 0 could not be coded.
uint32_t TPpmdModel::TSee::Mean() {
  uint32_t r = summ >> shift;
  summ = static_cast<uint16_t>(summ - r);
  r &= 0x3FF;
  return r + (r == 0);
}

// Makes the average slower to change as evidence grows. After 3 hits the sum doubles and the shift
// goes from 3 to 4, which keeps the average; the next periods are 24, 48, 96 and 192 hits, and at
// shift 7 it stops.
void TPpmdModel::TSee::Update() {
  if (shift < kPeriodBits && --count == 0) {
    summ = static_cast<uint16_t>(summ + summ);
    count = static_cast<uint8_t>(3 << shift++);
  }
}

// The accessors copy bytes because references are plain offsets: in a 6-byte state the successor
// sits at offset 2, so it need not be aligned for a 32-bit load.
uint16_t TPpmdModel::Get16(uint32_t ref) const {
  uint16_t v;
  std::memcpy(&v, base_ + ref, 2);
  return v;
}
uint32_t TPpmdModel::Get32(uint32_t ref) const {
  uint32_t v;
  std::memcpy(&v, base_ + ref, 4);
  return v;
}
void TPpmdModel::Set16(uint32_t ref, uint32_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  std::memcpy(base_ + ref, &v, 2);
}
void TPpmdModel::Set32(uint32_t ref, uint32_t value) { std::memcpy(base_ + ref, &value, 4); }

TPpmdModel::TStateCopy TPpmdModel::ReadState(uint32_t state) const {
  return {base_[state], base_[state + 1], Successor(state)};
}

void TPpmdModel::WriteState(uint32_t state, const TStateCopy& s) {
  base_[state] = s.symbol;
  base_[state + 1] = s.freq;
  Set32(state + 2, s.successor);
}

void TPpmdModel::SwapStates(uint32_t a, uint32_t b) {
  const TStateCopy t = ReadState(a);
  WriteState(a, ReadState(b));
  WriteState(b, t);
}

// Returns 0 when the symbol is absent, which also covers an empty context.
uint32_t TPpmdModel::FindState(uint32_t ctx, uint32_t symbol) const {
  const uint32_t n = NumStats(ctx);
  if (n == 1) return Symbol(OneState(ctx)) == symbol ? OneState(ctx) : 0;
  uint32_t s = Stats(ctx);
  for (uint32_t i = 0; i < n; ++i, s += kStateSize)
    if (Symbol(s) == symbol) return s;
  return 0;
}

// The text is not read here, but it must be set before Update, since CreateSuccessors looks up
// earlier bytes in it.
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
  // Leaves pos_ alone: after a restart in mid-stream the new successors must still point at the
  // right bytes of the text.
  heap_.Reset();
  ClearMask();
  const uint32_t root = heap_.AllocContext();
  Set16(root, 256);
  // 256 symbols of frequency 1, plus 1 for the escape.
  Set16(root + 2, 257);
  Set32(root + 8, 0);
  // A unit holds two states, so 256 states need 128 units.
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
  // Counts how many orders the current context lies below the model order. Coding starts one below
  // the deepest context, hence 1.
  order_fall_ = 1;
  prev_success_ = 0;
  init_esc_ = 0;
  num_masked_ = 0;

  // Rarely seen symbols start with a larger escape: row 0, column 0 gives 16384 - 15581 / 2 =
  // 8594, about 52 percent for the symbol.
  for (int i = 0; i < 128; ++i)
    for (int k = 0; k < 16; ++k) bin_summ_[i][k] = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
  for (int i = 0; i < 43; ++i)
    for (int k = 0; k < 8; ++k) see_[i][k] = {static_cast<uint16_t>((4 * i + 10) << 3), 3, 3};
  dummy_see_ = {0, kPeriodBits, 64};
}

// Mark 0 is kept for symbols never masked, so the count starts at 1. Raising the count later
// invalidates all old marks without touching the table.
void TPpmdModel::ClearMask() {
  std::memset(char_mask_, 0, sizeof(char_mask_));
  esc_count_ = 1;
}

// An empty context predicts nothing: the coder passes it for free.
void TPpmdModel::SkipEmptyContexts() {
  while (NumStats(min_context_) == 0) {
    // max_context_ stays on the empty context, so AddToEscapedContexts can give it its first
    // symbol once the byte is known.
    ++order_fall_;
    min_context_ = Suffix(min_context_);
  }
}

// Returns a reference, so the caller's update trains the very cell it coded with. Rows go by
// frequency, with all above 128 sharing the last one. The current context must have a suffix with
// at least one symbol.
uint16_t& TPpmdModel::BinaryProbability() {
  const uint32_t freq = Freq(OneState(min_context_));
  const uint32_t row = (freq > 128 ? 128 : freq) - 1;
  const uint32_t suffix_symbols = NumStats(Suffix(min_context_));
  return bin_summ_[row][prev_success_ + IndexTables().ns_to_bin_index[suffix_symbols - 1]];
}

uint32_t TPpmdModel::MakeEscapeFrequency(uint32_t unmasked, TSee*& see) {
  const uint32_t ns = NumStats(min_context_);
  // A context with all 256 symbols uses a fixed escape of 1. The dummy takes the caller's updates,
  // but its sum is never read.
  if (ns == 256) {
    see = &dummy_see_;
    return 1;
  }
  // Three yes-or-no tests form a column from 0 to 7: whether the suffix adds more symbols than are
  // unmasked here, whether the average frequency is below 11, and whether more symbols are masked
  // than unmasked.
  const int column = (unmasked < NumStats(Suffix(min_context_)) - ns) + 2 * (SummFreq(min_context_) < 11 * ns) +
                     4 * (num_masked_ > unmasked);
  see = &see_[IndexTables().diff_to_see_row[unmasked - 1]][column];
  return see->Mean();
}

// prev_success_ records whether the symbol held more than half of the total before its update: 10
// of 19 counts, 10 of 20 does not.
void TPpmdModel::FoundFirst(uint32_t state, uint32_t total) {
  const uint32_t freq = Freq(state);
  prev_success_ = 2 * freq > total;
  found_state_ = state;
  SetFreq(state, freq + 4);
  Set16(min_context_ + 2, SummFreq(min_context_) + 4);
  if (freq + 4 > kMaxFreq) Rescale();
}

// Moves the probability up by about 1/128 of its distance to certainty: 8594 becomes 8594 + 128 -
// 67 = 8655. It stops at 16352, so the escape always keeps some room.
void TPpmdModel::FoundBinary(uint32_t state, uint16_t& probability) {
  probability = static_cast<uint16_t>(probability + kInterval - Mean(probability));
  found_state_ = state;
  if (Freq(state) < 128) SetFreq(state, Freq(state) + 1);
  prev_success_ = 1;
}

// The opposite step: 8594 becomes 8527. It cannot fall below 95, so the symbol stays codable.
// init_esc_ is kept for AddToEscapedContexts, which needs it when this context gains a second
// symbol; 8527 / 1024 = 8 selects 4.
void TPpmdModel::EscapedBinary(uint32_t state, uint16_t& probability) {
  probability = static_cast<uint16_t>(probability - Mean(probability));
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
  num_masked_ = n;
  found_state_ = 0;
}

// For any symbol but the first, since it compares with the state in front.
void TPpmdModel::Update1(uint32_t state) {
  found_state_ = state;
  SetFreq(state, Freq(state) + 4);
  Set16(min_context_ + 2, SummFreq(min_context_) + 4);
  // One swap keeps likely symbols near the front. The limit need only be tested here: a frequency
  // above 124 always exceeds its neighbour's, which is at most 124.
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
  // Ends the life of the marks set while coding this byte. When the count wraps to 0, Update
  // clears the table.
  ++esc_count_;
}

// Halves the frequencies of the current context, keeps them sorted, drops
// the symbols that reach 0 and moves the found state to the front.
void TPpmdModel::Rescale() {
  const uint32_t stats = Stats(min_context_);
  const uint32_t old_ns = NumStats(min_context_);
  // Neighbour swaps bring the found state to the front while the others keep their order.
  for (uint32_t s = found_state_; s != stats; s -= kStateSize) SwapStates(s, s - kStateSize);
  SetFreq(stats, Freq(stats) + 4);
  Set16(min_context_ + 2, SummFreq(min_context_) + 4);
  // Once all old frequencies are taken off, this holds the escape's share of the sum. Frequencies
  // 60, 20 and 10 under a sum of 97 leave 7, which is later halved to 4.
  int esc = static_cast<int>(SummFreq(min_context_)) - static_cast<int>(Freq(stats));
  // Symbols may leave a context only at the model order: no longer context
  // can hold them there.
  const uint32_t adder = (order_fall_ != 0 || Suffix(min_context_) == 0) ? 1 : 0;
  // With adder 1 the halves round up, so 1 stays 1 and no symbol is lost; with adder 0 a 1 becomes
  // 0 and its symbol is dropped below.
  uint32_t sum = (Freq(stats) + adder) >> 1;
  SetFreq(stats, sum);
  for (uint32_t i = 1; i < old_ns; ++i) {
    const uint32_t s = stats + i * kStateSize;
    esc -= static_cast<int>(Freq(s));
    const uint32_t freq = (Freq(s) + adder) >> 1;
    SetFreq(s, freq);
    sum += freq;
    // Insertion sort: rounding and earlier updates can leave a state larger than the one before
    // it. The zeros therefore gather at the end, where they can be cut off.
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
  if (Freq(stats + (old_ns - 1) * kStateSize) == 0) {
    uint32_t zeros = 0;
    while (Freq(stats + (new_ns - 1) * kStateSize) == 0) {
      ++zeros;
      --new_ns;
    }
    // Each dropped symbol adds 1 to the escape's share, as it can now only be reached by escaping.
    esc += static_cast<int>(zeros);
    Set16(min_context_, new_ns);
    if (new_ns == 1) {
      TStateCopy only = ReadState(stats);
      // A single symbol has no sum to hold the escape's share, so its frequency is halved along
      // with that share: 66 with a share of 5 goes to 33 and then 17. Rounding up keeps it above
      // 0.
      do {
        only.freq = static_cast<uint8_t>(only.freq - (only.freq >> 1));
        esc >>= 1;
      } while (esc > 1);
      heap_.FreeUnits(stats, (old_ns + 1) >> 1);
      WriteState(OneState(min_context_), only);
      found_state_ = OneState(min_context_);
      return;
    }
  }
  esc -= esc >> 1;
  Set16(min_context_ + 2, sum + static_cast<uint32_t>(esc));
  const uint32_t n0 = (old_ns + 1) >> 1;
  const uint32_t n1 = (new_ns + 1) >> 1;
  // Shrinking may move the states, so the found state is read afresh from the context afterwards.
  if (n0 != n1) Set32(min_context_ + 4, heap_.ShrinkUnits(stats, n0, n1));
  found_state_ = Stats(min_context_);
}

// ---- encoding ----

bool TPpmdModel::EncodeSymbol(TPpmdRangeEncoder& coder, int symbol) {
  // Codes one escape per context that lacks the symbol, then the symbol itself. The end symbol
  // matches no byte and so escapes past order 0; found_state_ is then 0 and Update must not
  // follow. Normalisation after the last coded step is left to the caller.
  SkipEmptyContexts();
  if (NumStats(min_context_) != 1) {
    if (!EncodeFirst(coder, symbol)) return false;
  } else {
    EncodeBinary(coder, symbol);
  }
  // A suffix holds every symbol of its longer context. If its count equals the masked count it has
  // nothing new, so it is passed without coding an escape.
  while (found_state_ == 0) {
    coder.Normalize();
    do {
      ++order_fall_;
      min_context_ = Suffix(min_context_);
      if (min_context_ == 0) return true;
    } while (NumStats(min_context_) == num_masked_);
    if (!EncodeMasked(coder, symbol)) return false;
  }
  return true;
}

bool TPpmdModel::EncodeFirst(TPpmdRangeEncoder& coder, int symbol) {
  const uint32_t total = SummFreq(min_context_);
  const uint32_t n = NumStats(min_context_);
  uint32_t s = Stats(min_context_);
  if (static_cast<int>(Symbol(s)) == symbol) {
    // The interval must be coded before the update, which changes the frequency and may reorder
    // the states.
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
  // The escape takes what the frequencies leave of the sum, and that must not be empty.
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

// The masked symbols were already ruled out in longer contexts, so leaving them out gives their
// share to the rest. Their count must be below n.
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
  // Feeds the total back into the sum that Mean reduced, so the estimate follows the totals at
  // which escapes happen. A hit adds nothing and lets it sink.
  see->summ = static_cast<uint16_t>(see->summ + total);
  EscapedAll();
  return true;
}

// ---- decoding ----

int TPpmdModel::DecodeSymbol(TPpmdRangeDecoder& coder) {
  // Mirrors EncodeSymbol step for step. The byte is read from found_state_, which stays valid for
  // the Update that must follow.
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
  return static_cast<int>(Symbol(found_state_));
}

bool TPpmdModel::DecodeFirst(TPpmdRangeDecoder& coder) {
  const uint32_t total = SummFreq(min_context_);
  const uint32_t n = NumStats(min_context_);
  const uint32_t count = coder.GetCount(total);
  // A count outside the total cannot come from the encoder, so the stream is damaged.
  if (count >= total) return false;
  uint32_t s = Stats(min_context_);
  uint32_t high = Freq(s);
  if (count < high) {
    coder.Decode(0, high);
    FoundFirst(s, total);
    return true;
  }
  prev_success_ = 0;
  for (uint32_t i = 1; i < n; ++i) {
    s += kStateSize;
    high += Freq(s);
    if (count < high) {
      coder.Decode(high - Freq(s), Freq(s));
      Update1(s);
      return true;
    }
  }
  // Here the count lies past all symbols and is an escape.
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
  // The unmasked states are remembered because the total must be known before the count can be
  // read, and only then can the symbol be searched.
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

// ---- model update ----

bool TPpmdModel::Update() {
  const uint32_t successor = Successor(found_state_);
  // The quick path: the byte was found at the full model order and its next context exists, so
  // nothing has to be built.
  if (order_fall_ == 0 && IsContext(successor)) {
    min_context_ = max_context_ = successor;
  } else if (!UpdateModel()) {
    return false;
  }
  if (esc_count_ == 0) ClearMask();
  // Advanced last: during UpdateModel pos_ is still the index of the byte just coded.
  ++pos_;
  return !broken_;
}

// A symbol found with a small frequency grows in the suffix context too.
// Returns the symbol's state there, or 0.
uint32_t TPpmdModel::BoostInSuffix(uint32_t symbol, uint32_t freq) {
  const uint32_t suffix = Suffix(min_context_);
  // Above this limit the longer context knows the symbol well and the suffix is left alone. The
  // state returned also spares CreateSuccessors a search.
  if (freq >= kMaxFreq / 4 || suffix == 0) return 0;
  if (NumStats(suffix) == 1) {
    const uint32_t state = OneState(suffix);
    // A suffix must know every symbol of its longer context. If not, the structure is damaged and
    // coding stops; only Create clears the flag.
    if (Symbol(state) != symbol) {
      broken_ = true;
      return 0;
    }
    if (Freq(state) < 32) SetFreq(state, Freq(state) + 1);
    return state;
  }
  uint32_t state = FindState(suffix, symbol);
  if (state == 0) {
    broken_ = true;
    return 0;
  }
  if (state != Stats(suffix) && Freq(state) >= Freq(state - kStateSize)) {
    SwapStates(state, state - kStateSize);
    state -= kStateSize;
  }
  // The limit of 108 keeps the result at 109 or less, so the suffix never needs a Rescale here.
  // Frequency and sum must grow together.
  if (Freq(state) < 108) {
    SetFreq(state, Freq(state) + 2);
    Set16(suffix + 2, SummFreq(suffix) + 2);
  }
  return state;
}

bool TPpmdModel::UpdateModel() {
  const uint32_t symbol = Symbol(found_state_);
  const uint32_t freq = Freq(found_state_);
  uint32_t found_successor = Successor(found_state_);
  const uint32_t suffix_state = BoostInSuffix(symbol, freq);
  if (broken_) return false;

  // Found at the full order, so no context was escaped from and only the next context has to be
  // built.
  if (order_fall_ == 0) {
    const uint32_t ctx = CreateSuccessors(true, suffix_state);
    if (broken_) return false;
    // 0 without broken_ means a full heap. The byte is already coded, so dropping everything
    // learned is allowed; the decoder reaches this point at the same byte.
    if (ctx == 0) {
      Restart();
      ++restarts_;
      return true;
    }
    Set32(found_state_ + 2, ctx);
    min_context_ = max_context_ = ctx;
    return true;
  }

  // The next byte's position stands in for a context that is built only if this path is taken
  // again.
  uint32_t successor = kRawSuccessor | (pos_ + 1);
  if (found_successor != 0) {
    if (!IsContext(found_successor)) {
      found_successor = CreateSuccessors(false, suffix_state);
      if (broken_) return false;
      if (found_successor == 0) {
        Restart();
        ++restarts_;
        return true;
      }
    }
    // The next context is one order longer than the current one. If that reaches the model order,
    // the escaped contexts link to it directly instead of to the text.
    if (--order_fall_ == 0) successor = found_successor;
  } else {
    // A state that has never led anywhere gets its text position now, and coding goes on from the
    // current context, so order_fall_ stays as it is.
    Set32(found_state_ + 2, successor);
    found_successor = min_context_;
  }
  if (!AddToEscapedContexts(successor)) {
    Restart();
    ++restarts_;
    return true;
  }
  min_context_ = max_context_ = found_successor;
  return true;
}

// Adds the found symbol to every context the coder escaped from on its way
// down to the current one. False when the heap ran out.
bool TPpmdModel::AddToEscapedContexts(uint32_t successor) {
  const uint32_t symbol = Symbol(found_state_);
  const uint32_t freq = Freq(found_state_);
  const uint32_t ns = NumStats(min_context_);
  // The weight of the other symbols beyond one count each, plus the escape's share. A context of
  // one symbol keeps no sum, so 1 stands in.
  const uint32_t s0 = ns == 1 ? 1 : SummFreq(min_context_) - ns - (freq - 1);
  for (uint32_t pc = max_context_; pc != min_context_; pc = Suffix(pc)) {
    uint32_t ns1 = NumStats(pc);
    if (ns1 == 0) {
      Set16(pc, 1);
      WriteState(OneState(pc), {static_cast<uint8_t>(symbol), 1, successor});
      continue;
    }
    if (ns1 != 1) {
      // Two states share a unit, so an even count means the block is full: 4 symbols fill 2 units
      // and need a third, while 5 leave a free slot.
      if ((ns1 & 1) == 0) {
        const uint32_t stats = heap_.ExpandUnits(Stats(pc), ns1 >> 1);
        if (stats == 0) return false;
        Set32(pc + 4, stats);
      }
      const uint32_t summ = SummFreq(pc);
      // Raises the escape's share where the shorter context knows far more symbols: with 2 symbols
      // here, 10 there and a sum of 12, the sum becomes 12 + 1 + 2 = 15.
      Set16(pc + 2, summ + (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (summ <= 8 * ns1)));
    } else {
      const uint32_t stats = heap_.AllocUnits(1);
      if (stats == 0) return false;
      TStateCopy only = ReadState(OneState(pc));
      // The single state moves into a block and is scaled to the range of larger contexts: 29
      // becomes 58, and from 30 up it is 120, below the limit. With frequency 3, init_esc_ 4 and 5
      // symbols in the shorter context, the sum is 6 + 4 + 1 = 11.
      only.freq = static_cast<uint8_t>(only.freq < kMaxFreq / 4 - 1 ? only.freq * 2 : kMaxFreq - 4);
      WriteState(stats, only);
      Set32(pc + 4, stats);
      Set16(pc + 2, only.freq + init_esc_ + (ns > 3));
    }
    const uint32_t summ = SummFreq(pc);
    // The new symbol's frequency follows cf / sf, its weight in the shorter context, without a
    // division. Frequency 5, sum 11 and s0 20 give 170 against 31; as 170 is below 6 * 31 and at
    // least 4 * 31, it starts at 3 and the sum becomes 14. The result lies between 1 and 7.
    uint32_t cf = 2 * freq * (summ + 6);
    const uint32_t sf = s0 + summ;
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      Set16(pc + 2, summ + 3);
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      Set16(pc + 2, summ + cf);
    }
    WriteState(Stats(pc) + ns1 * kStateSize, {static_cast<uint8_t>(symbol), static_cast<uint8_t>(cf), successor});
    Set16(pc, ns1 + 1);
  }
  return true;
}

// Frequency of the first symbol of a new context, from its frequency in the
// shorter context `ctx`.
uint32_t TPpmdModel::UpStateFreq(uint32_t ctx, uint32_t symbol) const {
  // With frequency 5, sum 25 and 4 symbols, cf is 4 and s0 is 17; 2 * 4 is within 17 but 5 * 4
  // exceeds it, so the answer is 2. Frequency 9, sum 20 and 3 symbols give 1 + 42 / 18 = 3.
  const uint32_t n = NumStats(ctx);
  if (n == 1) return Freq(OneState(ctx));
  const uint32_t state = n == 0 ? 0 : FindState(ctx, symbol);
  if (state == 0) return 1;
  const uint32_t cf = Freq(state) - 1;
  uint32_t s0 = SummFreq(ctx) - n - cf;
  // Also catches a subtraction that wrapped below 0, and keeps the divisor from being 0.
  if (s0 == 0 || s0 > 0xFFFF) s0 = 1;
  return 1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0)));
}

// Builds the contexts that so far exist only as a position in the text,
// from the current one downward. Returns the deepest context for the next
// byte, or 0 when the heap ran out.
uint32_t TPpmdModel::CreateSuccessors(bool skip, uint32_t suffix_state) {
  uint32_t pc = min_context_;
  const uint32_t up_branch = Successor(found_state_);
  const uint32_t symbol = Symbol(found_state_);
  uint32_t pending[kMaxPending];
  int count = 0;
  // States that wait for a new context, longest first. With skip the found state is left out,
  // because UpdateModel links it itself.
  if (!skip) pending[count++] = found_state_;
  if (skip || Suffix(pc) != 0) {
    uint32_t state = suffix_state;
    for (;;) {
      if (state != 0) {
        pc = Suffix(pc);
      } else {
        pc = Suffix(pc);
        state = FindState(pc, symbol);
        if (state == 0) {
          broken_ = true;
          return 0;
        }
      }
      // A different successor is a context that already exists; it becomes the suffix of the first
      // new one. If order 0 is reached first, that context takes this role.
      if (Successor(state) != up_branch) {
        pc = Successor(state);
        break;
      }
      if (count >= kMaxPending) {
        broken_ = true;
        return 0;
      }
      pending[count++] = state;
      state = 0;
      if (Suffix(pc) == 0) break;
    }
  }
  if (!IsContext(pc)) {
    broken_ = true;
    return 0;
  }
  // Nothing waits, so the existing context serves as the next one.
  if (count == 0) return pc;
  const uint32_t position = up_branch & ~kRawSuccessor;
  // Only bytes up to the current one may be read; the decoder has stored that byte before calling
  // Update.
  if ((up_branch & kRawSuccessor) == 0 || position > pos_) {
    broken_ = true;
    return 0;
  }
  const uint32_t up_symbol = text_[position];
  // Each new context starts with the one byte that followed in the text. If the position is 40, it
  // holds the byte at 40 and points on to 41.
  const TStateCopy up = {static_cast<uint8_t>(up_symbol), static_cast<uint8_t>(UpStateFreq(pc, up_symbol)),
                         kRawSuccessor | (position + 1)};
  // Works from the shortest waiting state to the longest, as each new context is the suffix of the
  // next. If the heap fails midway, the restart discards the partial chain.
  do {
    const uint32_t child = heap_.AllocContext();
    if (child == 0) return 0;
    Set16(child, 1);
    WriteState(OneState(child), up);
    Set32(child + 8, pc);
    Set32(pending[--count] + 2, child);
    pc = child;
  } while (count != 0);
  return pc;
}

}  // namespace storage
