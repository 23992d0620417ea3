/*
 * Chooses one of the built-in picture classes by extension, without asking the format registry,
 * and loads a file into it. A separate helper reduces a name's extension to a few plain
 * characters.
 */
#include "imaging/platform_picture.h"

#include <cctype>

#include "imaging/bitmap_graphic.h"
#include "imaging/icon_graphic.h"
#include "imaging/jpeg_graphic.h"
#include "imaging/metafile_graphic.h"
#include "platform/base/strings.h"

namespace imaging {

std::string CleanExtension(const std::string& Name) {
  const size_t slash = Name.rfind('/');
  const size_t dot = Name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string clean;
  // The limit of 8 counts characters kept, not read, so "a.j-p_g" still gives "jpg". The test
  // against 0x80 drops letters that only a locale would accept.
  for (size_t i = dot + 1; i < Name.size() && clean.size() < 8; ++i) {
    const unsigned char c = static_cast<unsigned char>(Name[i]);
    if (std::isalnum(c) && c < 0x80) clean += static_cast<char>(c);
  }
  return clean;
}

// Extension comes without its dot and alone decides the class; Path is not examined for it.
std::unique_ptr<TDibGraphic> LoadPlatformPicture(const std::string& Path, const std::string& Extension) {
  const std::string ext = base::UpperCase(Extension);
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
    throw EInvalidGraphic("Unknown picture file extension (." + Extension + ")");
  picture->LoadFromFile(Path);
  return picture;
}

}  // namespace imaging
