/*
 * Creates, opens and updates the program database through one database component and four tables
 * that are bound to it by name. The constructor only sets names and table layouts;
 * DatabaseThumbsCheck gives the component its file, so it has to run before OpenTables, and the
 * query and save routines then work on the open tables. Those routines move the cursor of the
 * public table they use, so a caller walking the same table loses its place.
 */
#include "editor/program_database.h"

#include "editor/album_schema.h"
#include "editor/shared/general_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace editor {

namespace {

constexpr const char* kDatabaseName = "THUMBSDB";

}  // namespace

// The pending row is cancelled before the error goes on, so the next Append does not start in the
// middle of a failed one.
void AppendRow(engine::TSoloTable& t, const TFieldValues& values) {
  try {
    t.Append();
    for (const auto& [field, value] : values) t.SetFieldValues(field, value);
    t.Post();
  } catch (...) {
    CancelPending(t);
    throw;
  }
}

// The state test matters because callers come here from catch blocks where the failing step may
// have been a Locate, before Edit or Append began. An error of Cancel itself is swallowed, as it
// would otherwise replace the one AppendRow is about to rethrow.
void CancelPending(engine::TSoloTable& t) {
  try {
    if (t.State() == data::dsEdit || t.State() == data::dsInsert) t.Cancel();
  } catch (...) {
  }
}

TProgramDatabase::TProgramDatabase(std::string folder, std::function<base::TDateTime()> clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {
  THUMBSDB.SetName(kDatabaseName);
  THUMBSDB.SetDatabaseName(kDatabaseName);
  engine::TSoloTable* tables[] = {&Thumbstable, &MenuSectionsTable, &MenuItemsTable,
                                  &MenuConfigTable};
  for (engine::TSoloTable* t : tables) t->SetDatabaseName(kDatabaseName);
  DefineThumbsTable(Thumbstable);
  DefineMenuSectionsTable(MenuSectionsTable);
  DefineMenuItemsTable(MenuItemsTable);
  DefineMenuConfigTable(MenuConfigTable);
}

// Tables are closed before the connection they use is dropped, and no error may leave a
// destructor, since that would end the process.
TProgramDatabase::~TProgramDatabase() {
  CloseTables();
  try {
    THUMBSDB.SetConnected(false);
  } catch (...) {
  }
}

void TProgramDatabase::DatabaseThumbsCheck() {
  try {
    // A new file gets its name inside DatabaseThumbsCreate; the assignment below is what serves an
    // existing file.
    if (!base::FileExists(FileName())) DatabaseThumbsCreate();
    THUMBSDB.SetDatabaseFileName(FileName());
  } catch (...) {
  }
}

void TProgramDatabase::DatabaseThumbsCreate() {
  // Two steps, each ignoring its errors: a failed first step still lets the
  // second try to write the default rows.
  try {
    THUMBSDB.SetDatabaseFileName(FileName());
    THUMBSDB.CreateDatabase();
    for (engine::TSoloTable* t :
         {&Thumbstable, &MenuSectionsTable, &MenuItemsTable, &MenuConfigTable})
      t->CreateTable();
  } catch (...) {
  }
  try {
    MenuSectionsTable.Open();
    AppendRow(
        MenuSectionsTable,
        {{"SECTIONID", 0}, {"CAPTION", "Folders"}, {"BCOLOR", "$00E8FFFD"}, {"FCOLOR", "clBlack"}});
    AppendRow(MenuSectionsTable, {{"SECTIONID", 1},
                                  {"CAPTION", "Albums"},
                                  {"BCOLOR", "$00F8FFCE"},
                                  {"FCOLOR", "clWindowText"}});
    MenuSectionsTable.Close();
    MenuConfigTable.Open();
    AppendRow(MenuConfigTable, {{"RECORDID", 1},
                                {"NAME", "tarvel"},
                                {"VERSION", "20"},
                                {"INSTALL", base::Variant::Date(clock_())}});
    MenuConfigTable.Close();
  } catch (...) {
  }
}

// Opening stops at the first failure, so the tables later in the list stay closed; CloseTables
// copes with such a mixed state.
bool TProgramDatabase::OpenTables() {
  try {
    for (engine::TSoloTable* t :
         {&Thumbstable, &MenuSectionsTable, &MenuItemsTable, &MenuConfigTable})
      t->Open();
    return true;
  } catch (...) {
    return false;
  }
}

// Closes in the reverse of the opening order, each table in its own try, so that one failing Close
// does not leave the rest open.
void TProgramDatabase::CloseTables() {
  for (engine::TSoloTable* t :
       {&MenuConfigTable, &MenuItemsTable, &MenuSectionsTable, &Thumbstable}) {
    try {
      t->Close();
    } catch (...) {
    }
  }
}

int TProgramDatabase::DatabaseGetHighestItemID(int group) {
  try {
    // With the rows (SECTIONID 1, ITEMID 0), (1, 4) and (0, 9), group 1 gives 4. Rows with a null
    // in either field are passed over.
    int highest = -1;
    engine::TSoloTable& t = MenuItemsTable;
    data::TField& section = t.FieldByName("SECTIONID");
    data::TField& item = t.FieldByName("ITEMID");
    for (t.First(); !t.Eof(); t.Next()) {
      if (section.IsNull() || item.IsNull() || section.AsInteger() != group) continue;
      highest = std::max(highest, item.AsInteger());
    }
    return highest;
  } catch (...) {
    return -1;
  }
}

std::string TProgramDatabase::DatabaseGetSectionName(int group) {
  try {
    engine::TSoloTable& t = MenuSectionsTable;
    if (t.RecordCount() == 0) return "";
    if (!t.Locate("SECTIONID", group, 0)) return "";
    const base::Variant caption = t.FieldValues("CAPTION");
    return caption.IsNull() ? "" : caption.AsString();
  } catch (...) {
    return "";
  }
}

void TProgramDatabase::DatabaseSaveMenuSectionState(const std::vector<bool>& expanded) {
  engine::TSoloTable& t = MenuSectionsTable;
  try {
    for (size_t i = 0; i < expanded.size(); ++i) {
      // The position in the vector is the SECTIONID: {true, false} writes "T" to section 0 and "F"
      // to section 1. A number without a row is skipped.
      if (!t.Locate("SECTIONID", static_cast<int32_t>(i), 0)) continue;
      t.Edit();
      t.SetFieldValues("OPENED", expanded[i] ? "T" : "F");
      t.Post();
    }
  } catch (...) {
    CancelPending(t);
  }
}

void TProgramDatabase::DatabaseThumbSaveBmp(const std::string& file_name, const std::string& bmp,
                                            int thumb_width, int thumb_height) {
  engine::TSoloTable& t = Thumbstable;
  try {
    base::TDateTime when = 0;
    int64_t size = 0;
    std::string size_text;
    if (GetFileDateTime(file_name, when, size)) {
      size_text = FileSizeText(size);
    } else {
      // A file whose date and size cannot be read still gets its row, with date 0 and an empty
      // size text.
      when = 0;
    }
    // Updating the row found by name keeps one cache row per picture file; FILENAME is set only on
    // a new row, and both branches share the Post below.
    if (t.Locate("FILENAME", file_name, 0)) {
      t.Edit();
    } else {
      t.Append();
      t.SetFieldValues("FILENAME", file_name);
    }
    t.SetFieldValues("PICDATE", base::Variant::Date(when));
    t.SetFieldValues("FILESIZE", size_text);
    t.SetFieldValues("CRC", 0);
    t.SetFieldValues("THUMBSIZE", base::IntToStr(thumb_width) + "x" + base::IntToStr(thumb_height));
    t.SetFieldValues("THUMB", bmp);
    t.Post();
  } catch (...) {
    CancelPending(t);
  }
}

}  // namespace editor
