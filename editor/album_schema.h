// The tables of the program database "tarvel.dat" and of an album file
// ".alb", as the table components define them before CreateTable.
//
// Every table: BLOB compression clFastest, definitions stored with the
// component, record cache on, no automatic indexes, the hidden record id
// with its unique "@id<n>" index.
//
//   tarvel.dat  THUMBS    FILENAME s500, PICDATE dt, FILESIZE s20, CRC int,
//                         CAPTION s100, THUMBSIZE s10, THUMB graphic, NOTES memo
//                         index FNAME (FILENAME, case-insensitive)
//               MSECTION  SECTIONID int, CAPTION s50, OPENED s1, BCOLOR s50,
//                         FCOLOR s50, DESC memo; index SECTID (SECTIONID)
//               MITEM     SECTIONID int, ITEMID int, TYPE int, CAPTION s50,
//                         LOC s254, DESC memo; index SECTITEM (SECTIONID;ITEMID)
//               CONFIG    RECORDID int, NAME s25, VERSION s25, INSTALL dt
//   .alb        PICTURES  FILENAME s150 (required), CATEGORY s20, PICDATE dt,
//                         FILESIZE s20, CAPTION s100, THUMBSIZE s10, CRC int,
//                         THUMB blob, PICTURE blob, NOTES memo
//                         index FNAMECAT (CATEGORY;FILENAME, case-insensitive)
//               CATEGORY  CATEGORY s20 (required), CATEGORYX s1
//                         index CATEGORY (CATEGORY, case-insensitive)
//
// LOC holds 254 characters in databases made here, as much as the folder
// and album dialogs accept; a database made with a smaller LOC keeps it,
// and the dialogs ask LocFieldSize for the limit of the table they write.
#pragma once

#include <string>

#include "engine/dataset/solo_table.h"

namespace editor {

inline constexpr int kLocSize = 254;
// Position of a row inside a move, never a row's resting value.
inline constexpr int kMovingPosition = 99999999;
inline constexpr int kItemFolder = 1;
inline constexpr int kItemAlbum = 2;

void DefineThumbsTable(engine::TSoloTable& t);
void DefineMenuSectionsTable(engine::TSoloTable& t);
void DefineMenuItemsTable(engine::TSoloTable& t);
void DefineMenuConfigTable(engine::TSoloTable& t);
void DefinePicturesTable(engine::TSoloTable& t);
void DefineCategoryTable(engine::TSoloTable& t);

// A new empty album file: the tables PICTURES and CATEGORY, encrypted under
// `password` when it is not empty. It is built beside the target under a
// temporary name and renamed into place only when complete, so a failure
// leaves an album that was there before untouched; a file already at
// file_name is replaced (the caller has asked the user). Raises the
// engine's error on failure, with the temporary file removed.
void CreateAlbumFile(const std::string& file_name, const std::string& password = "");

// The size of MITEM's LOC in the open table (the stored definition, which
// an older database may give smaller than kLocSize); 0 when it is not open.
int LocFieldSize(engine::TSoloTable& menu_items);

}  // namespace editor
