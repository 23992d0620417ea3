// The lock wrappers the engine's registries use: re-entrant critical
// sections (a thread that holds one may enter it again).
#pragma once

#include "platform/base/lock.h"

namespace storage {

using TCSHandle = base::TCriticalSection*;

inline TCSHandle CSAlloc() { return new base::TCriticalSection(); }
inline void CSInit(TCSHandle) {}
inline void CSEnter(TCSHandle cs) { cs->Enter(); }
inline void CSLeave(TCSHandle cs) { cs->Leave(); }
inline void CSDelete(TCSHandle) {}
inline void CSFree(TCSHandle& cs) {
  delete cs;
  cs = nullptr;
}

}  // namespace storage
