/*
 * Reduces a file name to a plain extension and loads the file with the built-in picture class
 * chosen by that extension, never by the file's content.
 */
#include "imaging/formats/platform_picture.h"

#include <cctype>

#include "imaging/formats/bitmap_graphic.h"
#include "imaging/formats/icon_graphic.h"
#include "imaging/formats/jpeg_graphic.h"
#include "imaging/formats/metafile_graphic.h"
#include "platform/base/strings.h"

namespace imaging {

std::string CleanExtension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot inside a folder name does not count: "shows.v2/photo" gives an empty extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string clean;
  for (size_t i = dot + 1; i < name.size() && clean.size() < 8; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Characters are dropped, not refused, and only kept ones count towards the limit, so
    // "a.j-p_g" gives "jpg". The 0x80 test is needed because isalnum depends on the locale.
    if (std::isalnum(c) && c < 0x80) clean += static_cast<char>(c);
  }
  return clean;
}

// Matching ignores case, while the error text keeps the caller's spelling. An empty extension is
// refused like an unknown one. If loading raises, the unique_ptr frees the half-read picture.
std::unique_ptr<TDibGraphic> LoadPlatformPicture(const std::string& path, const std::string& extension) {
  const std::string ext = base::UpperCase(extension);
  std::unique_ptr<TDibGraphic> picture;
  if (ext == "BMP")
    picture = std::make_unique<TBitmapGraphic>();
  else if (ext == "ICO")
    picture = std::make_unique<TIconGraphic>();
  else if (ext == "WMF" || ext == "EMF")
    picture = std::make_unique<TMetaFileGraphic>();
  else if (ext == "JPG" || ext == "JPEG")
    picture = std::make_unique<TJpegGraphic>();
  else
    throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
  picture->LoadFromFile(path);
  return picture;
}

}  // namespace imaging
