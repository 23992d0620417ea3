/*
 * Builds the picture list from an album's table or from a folder, then sorts it and deals the
 * entries out over category tabs. Both loaders append to PictureList and finish in LoadRecordTabs,
 * which gives each entry the TabIndex and PagePos that the later lookups compare with
 * ActivePageIndex. The loaders set own_category_ before that step, because StoredCategory reads it
 * to tell a folder's categories from an album's. Nothing here empties the list except Clear, so a
 * fresh load needs it first.
 */
#include "editor/picture_records.h"

#include <algorithm>

#include "editor/shared/general_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/data/field.h"

namespace editor {

std::string DefaultCaption(const std::string& file_name) {
  const std::string name = base::ExtractFileName(file_name);
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : base::LowerCase(name.substr(dot));
  // The extension is removed wherever it occurs, not just at the end: "my.jpg.old.JPG" gives
  // "my.old". A name that is all extension, such as ".jpg", leaves an empty caption.
  const std::string bare = ext.empty() ? name : ReplaceAll(name, ext, "", true);
  return base::Trim(data::CutUtf8(bare, AList::kCaptionSize));
}

void TPictureRecords::Clear() {
  PictureList.clear();
  Tabs.clear();
  TabCategories.clear();
  own_category_.clear();
  RowPlaces.clear();
  ActivePageIndex = -1;
}

std::string TPictureRecords::RowKey(const std::string& file_name, const std::string& category) {
  // The zero byte keeps the two parts apart; without it category "ab" with file "c" and category
  // "a" with file "bc" would share a key.
  return base::LowerCase(base::Trim(category)) + '\0' + base::LowerCase(file_name);
}

void TPictureRecords::Status(const std::string& text) {
  if (OnStatusText) OnStatusText(text);
}

void TPictureRecords::LoadAlbumRecords(engine::TSoloTable& t, const std::string& source) {
  // An empty own category marks the list as an album's, so StoredCategory passes categories
  // through unchanged.
  own_category_.clear();
  const std::string index = t.IndexName();
  try {
    // An empty table returns before the index is touched and before any tab is made.
    if (t.RecordCount() < 1) {
      Status("0 pictures");
      return;
    }
    // The fields are looked up once, not once per record and column.
    data::TField& file_name = t.FieldByName("FILENAME");
    data::TField& caption = t.FieldByName("CAPTION");
    data::TField& category = t.FieldByName("CATEGORY");
    data::TField& file_size = t.FieldByName("FILESIZE");
    data::TField& pic_date = t.FieldByName("PICDATE");
    data::TField& notes = t.FieldByName("NOTES");
    PictureList.reserve(PictureList.size() + static_cast<size_t>(t.RecordCount()));
    // The list is sorted after loading: it is read in record order, where a
    // step to the next record needs no search of the index. Only a sort
    // order that keeps the loaded order reads in the table's index order.
    const bool record_order = ThumbSortOrder >= 0 && ThumbSortOrder <= 2;
    if (record_order) t.SetIndexName("");
    for (t.First(); !t.Eof(); t.Next()) {
      // The inner try costs a bad record only itself, and continue still reaches Next. An
      // exception from the walk itself ends the loading but keeps the entries read so far.
      try {
        // A record without a name, a size or a date is dropped.
        if (file_name.IsNull() || file_size.IsNull() || pic_date.IsNull()) continue;
        AList e;
        e.FileName = file_name.AsString();
        const std::string text = caption.IsNull() ? std::string() : caption.AsString();
        if (!text.empty()) {
          e.SetCaption(text);
        } else {
          e.Caption = DefaultCaption(e.FileName);
        }
        const std::string cat = category.IsNull() ? std::string() : category.AsString();
        if (!category.IsNull()) e.SetCategory(cat);
        // The key uses the category as read from the row, not the entry's copy. When two rows
        // share a key, emplace keeps the bookmark of the first.
        RowPlaces.emplace(RowKey(e.FileName, cat), t.GetBookmark());
        e.SetFileSize(file_size.AsString());
        e.PicDate = pic_date.AsDateTime();
        e.PicDate2 = e.PicDate;
        e.HasNotes = !notes.IsNull() && !notes.AsString().empty();
        PictureList.push_back(std::move(e));
      } catch (...) {
      }
    }
  } catch (...) {
  }
  // The caller's index is put back even when reading failed, and a failure here does not stop the
  // tabs from being built.
  try {
    t.SetIndexName(index);
  } catch (...) {
  }
  Status(" " + base::IntToStr(static_cast<int64_t>(PictureList.size())) + " pictures");
  if (OnProcessMessages) OnProcessMessages();
  LoadRecordTabs(source);
}

void TPictureRecords::LoadPictureRecords(const std::string& folder, engine::TSoloTable* thumbs) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string s = dir + "/";
  // The folder's own name is the field before the closing slash: "/pics/Holiday/" has three
  // slashes, so field three gives "Holiday" and the category "Holiday.".
  const std::string own = GetDelimitedField(s, "/", CountSubString(s, "/", false)) + ".";
  AList cut;
  // The category goes through the same setter as the entries' categories, so the comparison in
  // StoredCategory sees the same text even if the setter alters it.
  cut.SetCategory(own);
  own_category_ = cut.Category;
  LoadPictureRecordsSearchSub(dir, own, thumbs);
  for (const base::DirEntry& entry : base::ListDirectory(dir)) {
    if (!entry.is_directory || entry.name == "...") continue;
    // The blank after the name sets a sub-folder apart from the folder's own pictures;
    // StoredCategory takes it off again. Deeper levels are not read, since the search skips
    // directories.
    LoadPictureRecordsSearchSub(s + entry.name, entry.name + " ", thumbs);
  }
  Status(" " + base::IntToStr(static_cast<int64_t>(PictureList.size())) + " pictures");
  if (OnProcessMessages) OnProcessMessages();
  LoadRecordTabs(folder);
}

void TPictureRecords::LoadPictureRecordsSearchSub(const std::string& dir,
                                                  const std::string& category,
                                                  engine::TSoloTable* thumbs) {
  for (const base::DirEntry& entry : base::ListDirectory(dir)) {
    if (entry.is_directory) continue;
    const std::string full = dir + "/" + entry.name;
    if (!IsImageFile(full)) continue;
    try {
      base::TDateTime when = 0;
      int64_t size = entry.size;
      GetFileDateTime(full, when, size);
      std::string caption;
      // The cache is optional: without an open table, a row or a caption in it, the caption comes
      // from the file name.
      if (thumbs != nullptr && thumbs->Active() && thumbs->Locate("FILENAME", full, 0)) {
        const base::Variant cached = thumbs->FieldValues("CAPTION");
        if (!cached.IsNull()) caption = cached.AsString();
      }
      AList e;
      e.FileName = full;
      if (caption.empty()) {
        e.Caption = DefaultCaption(full);
      } else {
        e.SetCaption(caption);
      }
      e.SetFileSize(FileSizeText(size));
      e.PicDate = when;
      e.PicDate2 = when;
      e.SetCategory(category);
      PictureList.push_back(std::move(e));
    } catch (...) {
    }
  }
}

void TPictureRecords::LoadRecordTabs(const std::string& source) {
  // Sorting has to come first, because a tab is opened wherever the category differs from the
  // previous entry's.
  SortPictureList(PictureList, ThumbSortOrder);
  try {
    // A grid without places would open a tab per picture and never fill one.
    const int places = std::max(1, DisplayCountWidth * DisplayCountHeight);
    int remaining = places;
    int tab_number = 1;
    std::string previous;
    const std::string album_name = base::ExtractFileName(source);
    // Four characters are cut for the album's extension, so "Family.alb" gives "Family."; a
    // shorter name gives just ".".
    const std::string no_category =
        album_name.substr(0, album_name.size() >= 4 ? album_name.size() - 4 : 0) + ".";
    for (size_t i = 0; i < PictureList.size(); ++i) {
      AList& e = PictureList[i];
      const std::string& cat = e.Category.empty() ? no_category : e.Category;
      if (i == 0) previous = cat;
      // A tab opens on a new category or when the last one is full. With 4 x 3 places, 30 pictures
      // of category C fill tabs "C", "C.." and "C.." with 12, 12 and 6; the thirteenth gets place
      // 1 on the second tab.
      if (cat != previous) {
        tab_number = 1;
        remaining = places;
        previous = cat;
        CreateNewTab(cat, StoredCategory(e.Category));
      } else if (remaining == places) {
        CreateNewTab(tab_number == 1 ? cat : base::Trim(cat) + "..", StoredCategory(e.Category));
      }
      e.PagePos = places - remaining + 1;
      e.TabIndex = static_cast<int32_t>(Tabs.size()) - 1;
      if (--remaining == 0) {
        remaining = places;
        ++tab_number;
      }
    }
  } catch (...) {
  }
}

void TPictureRecords::CreateNewTab(const std::string& caption, const std::string& category) {
  Tabs.push_back(base::Trim(caption));
  // Keeps both lists the same length, so that a tab's index finds its category.
  TabCategories.resize(Tabs.size() - 1);
  TabCategories.push_back(category);
  if (Tabs.size() == 1) ActivePageIndex = 0;
}

std::string TPictureRecords::TabCategory(int tab) const {
  if (tab < 0 || static_cast<size_t>(tab) >= TabCategories.size()) return {};
  return TabCategories[static_cast<size_t>(tab)];
}

std::string TPictureRecords::StoredCategory(const std::string& category) const {
  if (own_category_.empty()) return category;  // an album's, as stored
  if (category == own_category_) return {};
  // A sub-folder's category is its name followed by one blank.
  if (!category.empty() && category.back() == ' ') return category.substr(0, category.size() - 1);
  return category;
}

void TPictureRecords::PictureListResetRecords() {
  int32_t place = 0;
  for (size_t i = 0; i < PictureList.size(); ++i) {
    // Counting restarts when the tab changes between neighbours, so entries of one tab must stand
    // together. Places 1, 3, 4 become 1, 2, 3.
    if (i == 0 || PictureList[i].TabIndex != PictureList[i - 1].TabIndex) place = 0;
    PictureList[i].PagePos = ++place;
  }
}

int TPictureRecords::RecordIDToPictureListID(int place) const {
  for (size_t i = 0; i < PictureList.size(); ++i)
    if (PictureList[i].TabIndex == ActivePageIndex && PictureList[i].PagePos == place)
      return static_cast<int>(i);
  return -1;
}

int TPictureRecords::GetPicturesCurrentPage() const {
  if (PictureList.empty()) return -1;
  // A tab without pictures also gives -1 when the list has entries elsewhere.
  return static_cast<int>(
             std::count_if(PictureList.begin(), PictureList.end(),
                           [&](const AList& e) { return e.TabIndex == ActivePageIndex; })) -
         1;
}

}  // namespace editor
