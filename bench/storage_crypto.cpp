// The page cipher over 4 KiB pages (a new cipher per page, as the container
// keys every page) against OpenSSL's AES-256-CBC keyed per page, and CRC-32
// over 1 MiB against zlib's crc32.
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "storage/crypto/crc.h"
#include "storage/crypto/rijndael.h"

namespace {

// A whole number of 16-byte AES blocks (256), which lets the OpenSSL side work without padding.
constexpr int kPageSize = 4096;
constexpr int kPages = 2048;  // 8 MiB per run

// Fills a buffer from a fixed seed, so each run sees the same data. The top byte of x is taken
// because the low bits of such a generator repeat after short cycles.
std::vector<uint8_t> Filled(size_t n) {
  std::vector<uint8_t> data(n);
  uint32_t x = 12345;
  for (auto& b : data) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return data;
}

// Works in place, page by page. The key is set inside the loop so that the key schedule is paid
// for on each page, as it is in OurPages.
void OpenSslPages(std::vector<uint8_t>& data, bool encrypt) {
  static const unsigned char key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  static const unsigned char iv[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (int page = 0; page < kPages; ++page) {
    unsigned char* p = data.data() + static_cast<size_t>(page) * kPageSize;
    int written = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
    // With padding on, decryption would hold back the last block until a final call. With it off,
    // the update handles all 4096 bytes.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, p, &written, p, kPageSize);
  }
  EVP_CIPHER_CTX_free(ctx);
}

// Building the cipher inside the loop is deliberate: its keying cost is part of what is measured.
void OurPages(std::vector<uint8_t>& data, bool encrypt) {
  const std::string key(33, 'k');  // a data key: 32 bytes and a final zero
  for (int page = 0; page < kPages; ++page) {
    uint8_t* p = data.data() + static_cast<size_t>(page) * kPageSize;
    storage::TCipher_Rijndael cipher(key);
    if (encrypt) {
      cipher.EncodeBuffer(p, p, kPageSize);
    } else {
      cipher.DecodeBuffer(p, p, kPageSize);
    }
  }
}

}  // namespace

int main() {
  // Both sides transform this one buffer in place, so each run starts from what the previous one
  // left. Only the time is compared, not the resulting bytes.
  std::vector<uint8_t> pages = Filled(static_cast<size_t>(kPages) * kPageSize);
  bench::Compare("rijndael_page_encode", [&] { OurPages(pages, true); },
                 [&] { OpenSslPages(pages, true); });
  bench::Compare("rijndael_page_decode", [&] { OurPages(pages, false); },
                 [&] { OpenSslPages(pages, false); });

  const std::vector<uint8_t> mib = Filled(1 << 20);
  // Being volatile, it keeps the compiler from dropping the checksum loops as unused work.
  volatile uint32_t sink = 0;
  constexpr int kRounds = 64;
  bench::Compare(
      "crc32_1mib",
      [&] {
        for (int i = 0; i < kRounds; ++i) {
          // The all-ones start and the final inversion are done by the caller here; zlib's crc32
          // does both inside, hence its start value of 0.
          sink = sink + ~storage::CRC32(0xFFFFFFFFu, mib.data(), static_cast<int32_t>(mib.size()));
        }
      },
      [&] {
        for (int i = 0; i < kRounds; ++i) {
          sink = sink + static_cast<uint32_t>(crc32(0, mib.data(), static_cast<uInt>(mib.size())));
        }
      });
  return 0;
}
