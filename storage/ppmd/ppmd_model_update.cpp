#include "storage/ppmd/ppmd_model.h"

#include <cstring>

#include "storage/ppmd/ppmd_tables.h"

namespace storage {

using namespace ppmd;

namespace {

// More states than the deepest model order can chain.
constexpr int kMaxPending = 64;

}  // namespace

bool TPpmdModel::Update() {
  const uint32_t successor = Successor(found_state_);
  if (order_fall_ == 0 && IsContext(successor)) {
    min_context_ = max_context_ = successor;
  } else if (!UpdateModel()) {
    return false;
  }
  if (esc_count_ == 0) ClearMask();
  ++pos_;
  return !broken_;
}

// A symbol found with a small frequency grows in the suffix context too.
// Returns the symbol's state there, or 0.
uint32_t TPpmdModel::BoostInSuffix(uint32_t symbol, uint32_t freq) {
  const uint32_t suffix = Suffix(min_context_);
  if (freq >= kMaxFreq / 4 || suffix == 0) return 0;
  if (NumStats(suffix) == 1) {
    const uint32_t state = OneState(suffix);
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

  if (order_fall_ == 0) {
    const uint32_t ctx = CreateSuccessors(true, suffix_state);
    if (broken_) return false;
    if (ctx == 0) {
      Restart();
      ++restarts_;
      return true;
    }
    Set32(found_state_ + 2, ctx);
    min_context_ = max_context_ = ctx;
    return true;
  }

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
    if (--order_fall_ == 0) successor = found_successor;
  } else {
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
// down to the current one. false when the heap ran out.
bool TPpmdModel::AddToEscapedContexts(uint32_t successor) {
  const uint32_t symbol = Symbol(found_state_);
  const uint32_t freq = Freq(found_state_);
  const uint32_t ns = NumStats(min_context_);
  const uint32_t s0 = ns == 1 ? 1 : SummFreq(min_context_) - ns - (freq - 1);
  for (uint32_t pc = max_context_; pc != min_context_; pc = Suffix(pc)) {
    uint32_t ns1 = NumStats(pc);
    if (ns1 == 0) {
      Set16(pc, 1);
      WriteState(OneState(pc), {static_cast<uint8_t>(symbol), 1, successor});
      continue;
    }
    if (ns1 != 1) {
      if ((ns1 & 1) == 0) {
        const uint32_t stats = heap_.ExpandUnits(Stats(pc), ns1 >> 1);
        if (stats == 0) return false;
        Set32(pc + 4, stats);
      }
      const uint32_t summ = SummFreq(pc);
      Set16(pc + 2, summ + (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (summ <= 8 * ns1)));
    } else {
      const uint32_t stats = heap_.AllocUnits(1);
      if (stats == 0) return false;
      TStateCopy only = ReadState(OneState(pc));
      only.freq = static_cast<uint8_t>(only.freq < kMaxFreq / 4 - 1 ? only.freq * 2 : kMaxFreq - 4);
      WriteState(stats, only);
      Set32(pc + 4, stats);
      Set16(pc + 2, only.freq + init_esc_ + (ns > 3));
    }
    const uint32_t summ = SummFreq(pc);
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
  const uint32_t n = NumStats(ctx);
  if (n == 1) return Freq(OneState(ctx));
  const uint32_t state = n == 0 ? 0 : FindState(ctx, symbol);
  if (state == 0) return 1;
  const uint32_t cf = Freq(state) - 1;
  uint32_t s0 = SummFreq(ctx) - n - cf;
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
  if (!skip) pending[count++] = found_state_;
  if (skip || Suffix(pc) != 0) {
    uint32_t state = suffix_state;
    for (;;) {
      pc = Suffix(pc);
      if (state == 0) state = FindState(pc, symbol);
      if (state == 0) {
        broken_ = true;
        return 0;
      }
      // The states that got the same text position at the same time chain
      // down to the first context that already has a real successor.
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
  if (count == 0) return pc;
  const uint32_t position = up_branch & ~kRawSuccessor;
  if ((up_branch & kRawSuccessor) == 0 || position > pos_) {
    broken_ = true;
    return 0;
  }
  const uint32_t up_symbol = text_[position];
  const TStateCopy up = {static_cast<uint8_t>(up_symbol), static_cast<uint8_t>(UpStateFreq(pc, up_symbol)),
                         kRawSuccessor | (position + 1)};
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
