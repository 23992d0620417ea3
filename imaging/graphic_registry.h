// The registry of picture formats: upper-case file extension (without the
// dot) to the TDibGraphic class that reads and writes it, in registration
// order. Registration happens at start-up on the GUI thread; lookups may run
// on any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/dib_graphic.h"
#include "platform/base/stream.h"

namespace imaging {

struct TGraphicFormat {
  std::string Extension;  // upper case, no dot
  std::string Description;
  TDibGraphicClass GraphicClass;
};

// Appends an entry; a second entry for an extension is kept but never found.
void RegisterDibGraphicFormat(const std::string& extension, const std::string& description,
                              TDibGraphicClass graphic_class);

// The class for a file name or path, an extension with its dot, or a bare
// extension (photo.jpg, .JPG, *.jpg and jpg alike); nullptr when none. Only
// the part after the last '/' is looked at; extensions compare ignoring case.
TDibGraphicClass FindDibGraphicClass(const std::string& name);

// The first registered class whose probe recognises the stream at its
// position (each probe leaves the position as it was); nullptr when none.
TDibGraphicClass FindDibGraphicClassByStream(base::TStream& stream);

// A new empty picture of the class registered for the file name's extension.
// Raises EDedaravuError "Graphic files of <.ext> format are not supported or
// not registered".
std::unique_ptr<TDibGraphic> CreateDibGraphicByName(const std::string& file_name);

// The extension of a file name with its dot, as given ("" when none): from
// the last dot after the last '/'.
std::string ExtractFileExt(const std::string& file_name);

// Every registration, oldest first.
std::vector<TGraphicFormat> RegisteredGraphicFormats();

// File dialog filter: an "All" entry listing every registered extension, then
// one entry per registration, in registration order, in the form of Qt's
// name filters: "All (*.tif *.tiff);;TIFF file (*.tif);;TIFF file (*.tiff)".
std::string GraphicFilter();

// The pattern list "*.emf;*.wmf;...": every extension in lower case, newest
// registration first, separated by ";".
std::string GraphicFileMask();

// Empties the registry (tests only).
void ClearDibGraphicRegistry();

}  // namespace imaging
