/*
 * Turns the registered picture formats into the entries of a save dialog and interprets what the
 * user picked there. SaveAsEntries builds the list that the other functions take, and they all
 * depend on its order: "All" first, then one entry per registration. Extensions are compared in
 * lower case throughout.
 */
#include "editor/viewer/save_as_rules.h"

#include <algorithm>

#include "imaging/graphic_registry.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace editor {

namespace {

// The extension of a name, lower case without the dot; "" when it has none.
std::string ExtensionOf(const std::string& name) {
  const std::string ext = base::ExtractFileExt(name);
  // The extension comes with its dot, so a lone "." counts as having none.
  return ext.size() > 1 ? base::LowerCase(ext.substr(1)) : std::string();
}

}  // namespace

std::vector<TSaveAsEntry> SaveAsEntries() {
  const std::vector<imaging::TGraphicFormat> formats = imaging::RegisteredGraphicFormats();
  // Slot 0 is reserved for "All", which makes entry i correspond to the dialog's FilterIndex i +
  // 1.
  std::vector<TSaveAsEntry> entries(1);
  entries[0].Description = "All";
  for (const imaging::TGraphicFormat& f : formats) {
    const std::string own = base::LowerCase(f.Extension);
    entries[0].Extensions.push_back(own);
    TSaveAsEntry entry{f.Description, {own}, f.GraphicClass};
    for (const imaging::TGraphicFormat& other : formats) {
      const std::string ext = base::LowerCase(other.Extension);
      // With JPG and JPEG registered for one class, the first entry holds jpg, jpeg and the second
      // jpeg, jpg; the registration's own extension must stay in front because later code reads
      // front().
      if (other.GraphicClass == f.GraphicClass && ext != own) entry.Extensions.push_back(ext);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string SaveAsFilter(const std::vector<TSaveAsEntry>& entries) {
  std::string filter;
  for (const TSaveAsEntry& entry : entries) {
    if (!filter.empty()) filter += '|';
    filter += entry.Description + '|';
    // A format's entry shows its own pattern only, as it is the one added.
    const size_t shown = entry.GraphicClass ? 1 : entry.Extensions.size();
    for (size_t i = 0; i < shown && i < entry.Extensions.size(); ++i)
      filter += (i ? ";*." : "*.") + entry.Extensions[i];
  }
  return filter;
}

int SaveAsFilterIndex(const std::vector<TSaveAsEntry>& entries, const std::string& caption) {
  const std::string ext = ExtensionOf(caption);
  if (ext.empty()) return 1;
  // Starting at 1 skips "All", whose first extension would otherwise match the first registration.
  // Comparing only front() makes "photo.jpeg" select the JPEG entry, not the JPG one.
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].Extensions.front() == ext) return static_cast<int>(i) + 1;
  return 1;
}

TSaveAsTarget SaveAsTargetName(const std::vector<TSaveAsEntry>& entries, int filter_index,
                               const std::string& name) {
  const std::string ext = ExtensionOf(name);
  // An index outside the format entries is treated like "All". With four entries, 2 to 4 name a
  // format.
  const bool format_entry = filter_index >= 2 && filter_index <= static_cast<int>(entries.size());
  if (!format_entry) return ext.empty() ? TSaveAsTarget{true, name} : TSaveAsTarget{false, name};
  const std::vector<std::string>& own = entries[static_cast<size_t>(filter_index - 1)].Extensions;
  if (!ext.empty() && std::find(own.begin(), own.end(), ext) != own.end()) return {false, name};
  // The extension is appended, never substituted: "photo.png" under a JPG entry becomes
  // "photo.png.jpg".
  return {false, name + "." + own.front()};
}

}  // namespace editor
