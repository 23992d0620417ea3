#include "imaging/graphic_registry.h"

#include <mutex>

#include "platform/base/strings.h"

namespace imaging {

namespace {

std::mutex registry_mutex;

std::vector<TGraphicFormat>& Registry() {
  static std::vector<TGraphicFormat> formats;
  return formats;
}

}  // namespace

void RegisterDibGraphicFormat(const std::string& Extension, const std::string& Description,
                              TDibGraphicClass GraphicClass) {
  std::lock_guard lock(registry_mutex);
  Registry().push_back(TGraphicFormat{base::UpperCase(Extension), Description, GraphicClass});
}

std::string ExtractFileExt(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  const size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return FileName.substr(dot);
}

TDibGraphicClass FindDibGraphicClass(const std::string& Name) {
  std::string ext = ExtractFileExt(Name);
  if (ext.empty()) ext = "." + Name;
  ext.erase(0, 1);
  std::lock_guard lock(registry_mutex);
  for (const TGraphicFormat& format : Registry())
    if (base::SameText(format.Extension, ext)) return format.GraphicClass;
  return nullptr;
}

std::vector<TGraphicFormat> RegisteredGraphicFormats() {
  std::lock_guard lock(registry_mutex);
  return Registry();
}

TDibGraphicClass FindDibGraphicClassByStream(base::TStream& Stream) {
  for (const TGraphicFormat& format : RegisteredGraphicFormats())
    if (format.GraphicClass->CanLoadFromStream(Stream)) return format.GraphicClass;
  return nullptr;
}

std::unique_ptr<TDibGraphic> CreateDibGraphicByName(const std::string& FileName) {
  TDibGraphicClass graphic_class = FindDibGraphicClass(FileName);
  if (graphic_class == nullptr)
    throw EDedaravuError("Graphic files of " + ExtractFileExt(FileName) +
                         " format are not supported or not registered");
  return graphic_class->Create();
}

std::string GraphicFilter() {
  const std::vector<TGraphicFormat> formats = RegisteredGraphicFormats();
  std::string all;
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
