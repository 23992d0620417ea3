// Builds small enhanced and Windows metafiles record by record for the
// player tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/formats/bcm_io.h"
#include "imaging/formats/metafile_header.h"

namespace imaging::testing {

// Red sits in the lowest byte, the COLORREF order: Rgb(0, 0, 255) is 0x00FF0000. The bytes widen
// to int before the shifts, so green and blue keep their bits.
inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return r | g << 8 | b << 16; }

// An enhanced metafile of a width x height picture: its reference device
// has 96 pixels per inch, so the frame gives the size back in pixels.
class EmfBuilder {
 public:
  EmfBuilder(int width, int height) : bytes_(88, 0) {
    StoreLe32(&bytes_[0], 1);
    StoreLe32(&bytes_[4], 88);
    StoreLe32(&bytes_[16], static_cast<uint32_t>(width - 1));
    StoreLe32(&bytes_[20], static_cast<uint32_t>(height - 1));
    // The frame is in hundredths of a millimetre. The device below is 960 pixels over 254 mm, so
    // 40 pixels become 40 * 25400 / 960, rounded to 1058. The bounds above are inclusive, hence
    // width - 1.
    StoreLe32(&bytes_[32], static_cast<uint32_t>(std::lround(width * 25400.0 / 960)));
    StoreLe32(&bytes_[36], static_cast<uint32_t>(std::lround(height * 25400.0 / 960)));
    StoreLe32(&bytes_[40], kEmfSignature);
    StoreLe32(&bytes_[44], 0x10000);
    // Size of the handle table; the object indices used by the records have to stay below it.
    StoreLe16(&bytes_[56], 16);
    for (size_t at : {72, 76}) StoreLe32(&bytes_[at], 960);
    for (size_t at : {80, 84}) StoreLe32(&bytes_[at], 254);
  }

  // A record of 32-bit parameters.
  EmfBuilder& Add(uint32_t type, const std::vector<int32_t>& params) {
    std::vector<uint8_t> payload(4 * params.size());
    for (size_t i = 0; i < params.size(); ++i) StoreLe32(&payload[4 * i], static_cast<uint32_t>(params[i]));
    return Raw(type, payload);
  }
  // A record of any payload, padded to 4 bytes.
  EmfBuilder& Raw(uint32_t type, std::vector<uint8_t> payload) {
    while (payload.size() % 4) payload.push_back(0);
    const size_t at = bytes_.size();
    bytes_.resize(at + 8 + payload.size());
    StoreLe32(&bytes_[at], type);
    // The stored size counts the 8-byte record header and the padding: four parameters give 8 + 16
    // = 24.
    StoreLe32(&bytes_[at + 4], static_cast<uint32_t>(8 + payload.size()));
    std::copy(payload.begin(), payload.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at + 8));
    ++records_;
    return *this;
  }

  // Closes a copy with the end record and fills in the totals, so the builder itself can take more
  // records afterwards or be asked again.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = bytes_;
    const size_t at = out.size();
    out.resize(at + 20, 0);
    StoreLe32(&out[at], 14);
    StoreLe32(&out[at + 4], 20);
    StoreLe32(&out[at + 12], 16);
    StoreLe32(&out[at + 16], 20);
    StoreLe32(&out[48], static_cast<uint32_t>(out.size()));
    // The two added are the header, which is a record of its own, and the end record.
    StoreLe32(&out[52], records_ + 2);
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t records_ = 0;
};

// A placeable Windows metafile whose box is width x height logical units at
// `inch` units per inch.
class WmfBuilder {
 public:
  // The 22-byte placeable header and the 18-byte standard header share the 40 bytes; left and top
  // of the box stay zero.
  WmfBuilder(int16_t width, int16_t height, uint16_t inch, uint16_t objects) : bytes_(40, 0) {
    StoreLe32(&bytes_[0], kPlaceableKey);
    StoreLe16(&bytes_[10], static_cast<uint16_t>(width));
    StoreLe16(&bytes_[12], static_cast<uint16_t>(height));
    StoreLe16(&bytes_[14], inch);
    uint16_t sum = 0;
    // The checksum is the XOR of the first ten words, so key, box and inch have to be stored
    // before it is taken.
    for (size_t i = 0; i < 20; i += 2) sum ^= LoadLe16(&bytes_[i]);
    StoreLe16(&bytes_[20], sum);
    StoreLe16(&bytes_[22], 1);
    StoreLe16(&bytes_[24], 9);
    StoreLe16(&bytes_[26], 0x300);
    StoreLe16(&bytes_[32], objects);
  }

  // Parameters go out in the order given, and WMF stores many calls' arguments last to first: a
  // rectangle is bottom, right, top, left.
  WmfBuilder& Add(uint16_t function, const std::vector<int16_t>& params) {
    std::vector<uint8_t> payload(2 * params.size());
    for (size_t i = 0; i < params.size(); ++i) StoreLe16(&payload[2 * i], static_cast<uint16_t>(params[i]));
    return Raw(function, payload);
  }
  WmfBuilder& Raw(uint16_t function, std::vector<uint8_t> payload) {
    if (payload.size() % 2) payload.push_back(0);
    const size_t at = bytes_.size();
    // WMF sizes count 16-bit words, including the three of size and function: one parameter gives
    // 4.
    const uint32_t words = static_cast<uint32_t>(3 + payload.size() / 2);
    bytes_.resize(at + 6 + payload.size());
    StoreLe32(&bytes_[at], words);
    StoreLe16(&bytes_[at + 4], function);
    std::copy(payload.begin(), payload.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at + 6));
    largest_ = std::max(largest_, words);
    return *this;
  }
  // COLORREF parameters are two 16-bit words, low first.
  static std::vector<int16_t> Color(uint32_t c) {
    return {static_cast<int16_t>(c & 0xFFFF), static_cast<int16_t>(c >> 16)};
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = bytes_;
    const size_t at = out.size();
    out.resize(at + 6, 0);
    StoreLe32(&out[at], 3);
    // Size in words without the 22 bytes of the placeable header, which the standard header does
    // not count.
    StoreLe32(&out[28], static_cast<uint32_t>((out.size() - 22) / 2));
    // The end record's 3 words set the minimum when no record was added.
    StoreLe32(&out[34], std::max<uint32_t>(largest_, 3));
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t largest_ = 0;
};

}  // namespace imaging::testing
