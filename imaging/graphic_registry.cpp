/*
 * Maps upper-cased extensions to picture classes in one process-wide list guarded by one mutex.
 * Lookup by name scans that list under the lock, while the stream probe, the dialog filter and the
 * file mask work on a copy, so a slow stream never holds up another thread. Creation by file name
 * goes through the lookup by name and turns a miss into an exception.
 */
#include "imaging/graphic_registry.h"

#include <mutex>

#include "platform/base/strings.h"

namespace imaging {

namespace {

std::mutex registry_mutex;

// Built on first use, so a registration made during static initialisation already finds a live
// list. Callers hold registry_mutex while they use the reference.
std::vector<TGraphicFormat>& Registry() {
  static std::vector<TGraphicFormat> formats;
  return formats;
}

}  // namespace

void RegisterDibGraphicFormat(const std::string& extension, const std::string& description,
                              TDibGraphicClass graphic_class) {
  std::lock_guard lock(registry_mutex);
  Registry().push_back(TGraphicFormat{base::UpperCase(extension), description, graphic_class});
}

std::string ExtractFileExt(const std::string& file_name) {
  const size_t slash = file_name.rfind('/');
  const size_t dot = file_name.rfind('.');
  // A dot before the last slash belongs to a directory: "a.b/c" has its dot at 1 and its slash at
  // 3, and answers "".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return file_name.substr(dot);
}

TDibGraphicClass FindDibGraphicClass(const std::string& name) {
  std::string ext = ExtractFileExt(name);
  // A bare "jpg" becomes ".jpg" here, so the erase below drops a dot in either case.
  if (ext.empty()) ext = "." + name;
  ext.erase(0, 1);
  std::lock_guard lock(registry_mutex);
  for (const TGraphicFormat& format : Registry())
    if (base::SameText(format.Extension, ext)) return format.GraphicClass;
  return nullptr;
}

std::vector<TGraphicFormat> RegisteredGraphicFormats() {
  std::lock_guard lock(registry_mutex);
  // The copy is complete before the guard releases the lock.
  return Registry();
}

TDibGraphicClass FindDibGraphicClassByStream(base::TStream& stream) {
  for (const TGraphicFormat& format : RegisteredGraphicFormats())
    if (format.GraphicClass->CanLoadFromStream(stream)) return format.GraphicClass;
  return nullptr;
}

std::unique_ptr<TDibGraphic> CreateDibGraphicByName(const std::string& file_name) {
  TDibGraphicClass graphic_class = FindDibGraphicClass(file_name);
  if (graphic_class == nullptr)
    throw EDedaravuError("Graphic files of " + ExtractFileExt(file_name) +
                         " format are not supported or not registered");
  return graphic_class->Create();
}

std::string GraphicFilter() {
  const std::vector<TGraphicFormat> formats = RegisteredGraphicFormats();
  std::string all;
  // Each entry starts with ";;" because it follows the "All" entry; an empty registry gives "All
  // ()".
  std::string entries;
  for (const TGraphicFormat& format : formats) {
    const std::string pattern = "*." + base::LowerCase(format.Extension);
    all += (all.empty() ? "" : " ") + pattern;
    entries += ";;" + format.Description + " (" + pattern + ")";
  }
  return "All (" + all + ")" + entries;
}

std::string GraphicFileMask() {
  const std::vector<TGraphicFormat> formats = RegisteredGraphicFormats();
  std::string mask;
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    mask += (mask.empty() ? "*." : ";*.") + base::LowerCase(it->Extension);
  return mask;
}

void ClearDibGraphicRegistry() {
  std::lock_guard lock(registry_mutex);
  Registry().clear();
}

}  // namespace imaging
