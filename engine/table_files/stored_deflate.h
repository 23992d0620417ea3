// A zlib stream (RFC 1950) whose deflate data (RFC 1951) are stored blocks:
// what level-1 compression of incompressible bytes amounts to, made without
// searching for matches. Any inflater reads it.
//   0     2       CMF 0x78, FLG 0x01 (32 KB window, no dictionary, fastest)
//   then per block of at most 65535 bytes:
//         1       BFINAL (1 on the last block), BTYPE 00
//         2       LEN, little-endian
//         2       NLEN = ~LEN
//         LEN     the bytes
//   end   4       Adler-32 of all bytes, big-endian
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

uint32_t Adler32(const uint8_t* data, size_t size);
size_t StoredZlibSize(size_t size);
// Writes StoredZlibSize(size) bytes to out.
void WriteStoredZlibStream(const uint8_t* data, size_t size, uint8_t* out);
// Copies the bytes of a stored-block stream of exactly out_size bytes to
// out; false for any other stream (out may then hold part of it), and with
// check_adler for a stream whose Adler-32 does not match. Callers that check
// the bytes by a checksum of their own may leave the Adler-32 unchecked.
bool ReadStoredZlibStream(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size,
                          bool check_adler = true);

// Whether level-1 compression would gain next to nothing on these bytes,
// judged from the byte entropy of a sample at their start.
bool LooksIncompressible(const uint8_t* data, int32_t size);

}  // namespace engine
