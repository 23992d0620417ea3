// Adding pictures from a folder to a new encrypted album (duplicate check
// on) through the transfer job, beside the bare work of the same pictures
// in the same run: libjpeg-turbo decode and re-encode at the same quality,
// the area-average thumbnail as a BMP, zlib level 1 of both, AES-256-CBC and
// one write of the result to a file.
//
// The pictures: TARVEL_BENCH_PICTURES (default 300) photo-like 4000 x 3000
// JPEGs, written once per run into a private folder.
#include <QApplication>

#include <jpeglib.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/photo_picture.h"
#include "bench/ratio.h"
#include "editor/album_schema.h"
#include "editor/album_slots.h"
#include "editor/picture_formats.h"
#include "editor/picture_transfer.h"
#include "editor/program_database.h"
#include "engine/engine_state.h"
#include "imaging/formats/jpeg_graphic.h"
#include "testing/temp_dir.h"

namespace {

// The thumbnail is square, so a 4000 x 3000 picture is squeezed to 80 x 80: each thumbnail pixel
// stands for 50 columns by 37 or 38 rows.
constexpr int kWidth = 4000, kHeight = 3000, kThumb = 80;
// The album is created with this password and the prompt answers with it, so the two must stay the
// same.
constexpr char kPassword[] = "bench";

// std::atoi gives 0 for text that does not start with a number, so an unset, empty, zero, negative
// or non-numeric value falls back to 300.
int PictureCount() {
  const char* n = std::getenv("TARVEL_BENCH_PICTURES");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 300;
}

// Stands in for the user: messages are dropped and a password question is answered at once, so no
// dialog holds up the timed run.
class Prompts : public editor::TAlbumPrompts {
 public:
  void Message(Box, const std::string&) override {}
  bool AskPassword(const std::string&, std::string& password) override {
    password = kPassword;
    return true;
  }
};

// Binary mode keeps the JPEG bytes unchanged. A file that does not open gives an empty string, not
// an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- The bare work ---------------------------------------------------------

std::vector<uint8_t> DecodeJpeg(const std::string& bytes, int& w, int& h) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  // The handler must be set before the decompressor is created, as creation can already report
  // through it. The standard one prints the error and exits the process, so the code below has no
  // error paths.
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&d, TRUE);
  // Reading the header fills in a default colour space, so this choice comes after it and before
  // the start. BGR is also the byte order of a BMP, which lets the thumbnail keep the channels in
  // place.
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  w = static_cast<int>(d.output_width);
  h = static_cast<int>(d.output_height);
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  while (d.output_scanline < d.output_height) {
    // libjpeg advances output_scanline with each row it delivers, so the target row is worked out
    // anew from it and the loop ends by itself.
    JSAMPROW row = rgb.data() + static_cast<size_t>(d.output_scanline) * w * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return rgb;
}

std::string EncodeJpeg(const std::vector<uint8_t>& rgb, int w, int h) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer and size 0 make libjpeg allocate and grow the output itself. The caller then
  // owns it, hence the free below once the bytes are copied.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  // The defaults depend on in_color_space, so that is set first. Quality comes afterwards because
  // the defaults would overwrite its tables.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 80, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(c.next_scanline) * w * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  // Finishing writes the last bytes and sets the final buffer and size, so the string can be built
  // only after it.
  jpeg_finish_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// Each thumbnail pixel the mean of its source rectangle, as a bottom-up BMP.
std::string AreaAverageBmp(const std::vector<uint8_t>& rgb, int w, int h) {
  // BMP rows are padded to a multiple of 4 bytes. For 80 pixels the 240 bytes fit already; 81
  // would take 243 and be rounded up to 244.
  const int row_bytes = (kThumb * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header, so the whole is 54 + 240 * 80 =
  // 19254 bytes. Header fields not set below stay zero.
  std::string bmp(54 + static_cast<size_t>(row_bytes) * kThumb, '\0');
  auto put32 = [&bmp](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kThumb);
  put32(22, kThumb);
  bmp[26] = 1;
  bmp[28] = 24;
  for (int ty = 0; ty < kThumb; ++ty) {
    // The end of one strip is the start of the next, so no row is skipped or counted twice: with h
    // = 3000, ty 0 takes rows 0 to 36 and ty 1 rows 37 to 74. Both sides must be at least kThumb,
    // or a rectangle would be empty and n zero.
    const int y0 = ty * h / kThumb, y1 = (ty + 1) * h / kThumb;
    for (int tx = 0; tx < kThumb; ++tx) {
      const int x0 = tx * w / kThumb, x1 = (tx + 1) * w / kThumb;
      uint64_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * w + x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      const uint64_t n = static_cast<uint64_t>(y1 - y0) * (x1 - x0);
      // Rows are stored bottom-up: ty 0 goes to the last row, at 54 + 79 * 240 = 19014.
      char* out = &bmp[54 + static_cast<size_t>(kThumb - 1 - ty) * row_bytes + tx * 3];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<char>(sum[c] / n);
    }
  }
  return bmp;
}

std::string Deflate1(const std::string& in) {
  // compressBound gives the worst-case length, so the buffer is large enough for any input.
  // compress2 then replaces size with the real length, to which the string is cut.
  uLongf size = compressBound(in.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), in.size(), 1);
  out.resize(size);
  return out;
}

std::string Encrypt(const std::string& in) {
  static const unsigned char key[32] = {1, 2, 3}, iv[16] = {4, 5, 6};
  // CBC padding adds 1 to 16 bytes, a whole block when the input is already a multiple of 16: 32
  // bytes become 48.
  std::string out(in.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
  int n = 0, tail = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  // The padded last block goes right behind the n bytes already written, and n + tail is the final
  // length.
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

void BareWork(const std::vector<std::string>& files, const std::string& out_file) {
  std::FILE* out = std::fopen(out_file.c_str(), "wb");
  for (const std::string& file : files) {
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = DecodeJpeg(ReadFile(file), w, h);
    const std::string picture = EncodeJpeg(rgb, w, h);
    const std::string thumb = AreaAverageBmp(rgb, w, h);
    for (const std::string* part : {&picture, &thumb}) {
      // Compression has to come before encryption, since encrypted bytes no longer compress.
      const std::string sealed = Encrypt(Deflate1(*part));
      std::fwrite(sealed.data(), 1, sealed.size(), out);
    }
  }
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when QApplication is constructed, so this must come first. A value
  // already set is kept.
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  editor::RegisterPictureFormats();
  const test_support::TempDir folder("tarvel-bench-add");
  const int count = PictureCount();
  std::vector<std::string> files;
  const auto made = std::chrono::steady_clock::now();
  {
    imaging::TJpegGraphic photo;
    bench::FillPhoto(photo, kWidth, kHeight);
    // One bitmap serves all files and the flips pile up in it: before picture 2 is saved, byte 0
    // of row 0, byte 1 of row 1 and byte 2 of row 2 have been changed.
    for (int i = 0; i < count; ++i) {
      // Every file differs, so no duplicate question stops the run.
      photo.ScanLine(i % kHeight)[i % kWidth] ^= 0xFF;
      files.push_back(folder / ("p" + std::to_string(i) + ".jpg"));
      photo.SaveToFile(files.back());
    }
  }
  std::printf("# %d pictures of %d x %d made in %.1f s\n", count, kWidth, kHeight,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());

  const double bare = bench::BestSeconds([&] { BareWork(files, folder / "bare.out"); }, 1);
  const double ours = bench::BestSeconds(
      [&] {
        // Creating the album and setting up the slots, the database and the job all lie inside the
        // timed part.
        const std::string album = folder / "album.alb";
        editor::CreateAlbumFile(album, kPassword);
        Prompts prompts;
        editor::TAlbumSlots album_slots(prompts);
        editor::TProgramDatabase db(folder.Path() + "/");
        editor::TPictureTransfer job(album_slots, db);
        // The size text and the checksum of a few header bytes match between
        // different photos of one camera: the question is asked and answered Add.
        int questions = 0;
        // The count is raised before the comparison, so the answer is true from the first question
        // on while the questions are counted.
        job.OnDuplicate = [&questions](const editor::TDuplicateQuestion&) { return ++questions > 0; };
        editor::TTransferRequest r;
        for (const std::string& f : files) r.Entries.push_back({"", f});
        r.DestinationLocation = album;
        r.DuplicateCheck = true;
        const editor::TTransferResult result = job.Run(r);
        std::printf("# %d of %d pictures added, %d duplicate questions\n", result.Copied, count, questions);
      },
      1);
  // The job, the database and the slots are locals of the lambda above, so they are gone before
  // the engine shuts down.
  engine::ShutdownEngine();
  std::printf("# add pictures %.1f s, bare work %.1f s\n", ours, bare);
  bench::PrintRatio("add_pictures_vs_bare_work", ours, bare);
  return 0;
}
