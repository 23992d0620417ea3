// The choices of the viewer's Save As: the filter of the save dialog built
// from the picture format registry, the entry preselected for a caption, and
// the name a confirmed dialog saves under.
//
// Filter entries, in the order the dialog lists them (FilterIndex from 1):
//   1        "All", every registered extension
//   2 .. n   one per registration, in registration order
#pragma once

#include <string>
#include <vector>

#include "imaging/dib_graphic.h"

namespace editor {

struct TSaveAsEntry {
  std::string Description;
  // Lower case, without the dot. An "All" entry lists every registration's;
  // a format's entry lists its own first, then every other extension
  // registered for the same class (JPG, then JPEG).
  std::vector<std::string> Extensions;
  imaging::TDibGraphicClass GraphicClass = nullptr;  // nullptr for "All"
};

std::vector<TSaveAsEntry> SaveAsEntries();
// "All|*.tif;*.tiff|TIFF file|*.tif|...": the dialog's filter text.
std::string SaveAsFilter(const std::vector<TSaveAsEntry>& entries);
// The entry of the registration whose extension is the caption's (letter
// case ignored); 1 ("All") when none is.
int SaveAsFilterIndex(const std::vector<TSaveAsEntry>& entries, const std::string& caption);

struct TSaveAsTarget {
  bool NeedsExtension = false;  // "All" chosen and the name has none
  std::string FileName;
};
// A format entry adds its own extension only when the name does not already
// end with one of that format's extensions: "photo.jpg" stays, "photo" and
// "photo.png" get ".jpg". With "All" the name's extension picks the format.
TSaveAsTarget SaveAsTargetName(const std::vector<TSaveAsEntry>& entries, int filter_index,
                               const std::string& name);

}  // namespace editor
