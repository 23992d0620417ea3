// The platform's picture: what the view falls back to for a file extension
// the format registry does not know. It reads by the file's extension from
// an allow-list of our own classes only: BMP, ICO, WMF, EMF, JPG and JPEG.
// No installed image plugin ever sees the data, since album files and
// stand-alone shows come from anyone.
#pragma once

#include <memory>
#include <string>

#include "imaging/dib_graphic.h"

namespace imaging {

// The extension of name (after its last dot, after its last '/'), reduced to
// ASCII letters and digits and to at most 8 of them: it names a temporary
// file and picks a class, so nothing else of outside text may pass.
std::string CleanExtension(const std::string& name);

// Reads the file path as the class of its allow-listed extension
// (without dot, as CleanExtension gives it) and answers the picture. Raises
// EInvalidGraphic "Unknown picture file extension (.<ext>)" for any other.
std::unique_ptr<TDibGraphic> LoadPlatformPicture(const std::string& path, const std::string& extension);

}  // namespace imaging
