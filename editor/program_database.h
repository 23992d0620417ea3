// The program database "tarvel.dat": the database component THUMBSDB with
// its four tables, its creation with the default rows, and the small
// routines the navigation list and the thumbnail pages share.
//
// A new database holds the groups (0 "Folders", "$00E8FFFD", "clBlack") and
// (1 "Albums", "$00F8FFCE", "clWindowText") with OPENED and DESC null, one
// CONFIG row (1, "tarvel", "20", the moment of creation) and nothing else.
//
// Every routine here catches every error and goes on: a missing or damaged
// program database leaves the navigation list empty instead of stopping the
// program.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"
#include "platform/base/datetime.h"
#include "platform/base/variant.h"

namespace editor {

class TProgramDatabase {
 public:
  // folder: where "tarvel.dat" lives, ending with '/'. clock: the moment
  // written into CONFIG.
  explicit TProgramDatabase(std::string folder, std::function<base::TDateTime()> clock = base::Now);
  ~TProgramDatabase();
  TProgramDatabase(const TProgramDatabase&) = delete;
  TProgramDatabase& operator=(const TProgramDatabase&) = delete;

  std::string FileName() const { return folder_ + "tarvel.dat"; }

  // Creates the database when its file is missing, then points THUMBSDB at it.
  void DatabaseThumbsCheck();
  void DatabaseThumbsCreate();
  // Connects and opens THUMBS, MSECTION, MITEM and CONFIG; false when any
  // of them fails (those opened stay open).
  bool OpenTables();
  void CloseTables();

  // Largest ITEMID of the group; -1 for a group without items or on error.
  int DatabaseGetHighestItemID(int group);
  // CAPTION of the group; '' when there is none or on error.
  std::string DatabaseGetSectionName(int group);
  // OPENED of group i := "T" when expanded[i], else "F"; the first error
  // ends the walk.
  void DatabaseSaveMenuSectionState(const std::vector<bool>& expanded);
  // Stores `bmp` (a BMP file's bytes) as the cache row of the picture file:
  // FILENAME compared exactly, since Linux names differing only in letter
  // case are different files.
  void DatabaseThumbSaveBmp(const std::string& file_name, const std::string& bmp, int thumb_width,
                            int thumb_height);

  // Declared before the tables: the tables go first.
  engine::TSoloDatabase THUMBSDB;
  engine::TSoloTable Thumbstable;
  engine::TSoloTable MenuSectionsTable;
  engine::TSoloTable MenuItemsTable;
  engine::TSoloTable MenuConfigTable;

 private:
  std::string folder_;
  std::function<base::TDateTime()> clock_;
};

using TFieldValues = std::vector<std::pair<const char*, base::Variant>>;
// Appends one row with these field values and posts it. Raises as Post
// does, with the dataset back in browse state and nothing written.
void AppendRow(engine::TSoloTable& t, const TFieldValues& values);

// Puts a dataset left in edit or insert state by a failed step back into
// browse state, dropping the unwritten change.
void CancelPending(engine::TSoloTable& t);

}  // namespace editor
