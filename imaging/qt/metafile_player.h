// Plays enhanced and Windows metafiles onto pictures with QPainter: the
// metafile player that TMetaFileGraphic uses once it is installed.
#pragma once

#include <vector>

#include "imaging/dib_graphic.h"

namespace imaging {

// Plays the metafile onto the true-colour target: an enhanced metafile's
// frame, or a Windows metafile's box, covers the whole picture.
void PlayMetafile(const std::vector<uint8_t>& metafile, TDibGraphic& target);

// Makes TMetaFileGraphic read through PlayMetafile.
void InstallMetafilePlayer();

}  // namespace imaging
