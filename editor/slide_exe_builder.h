// Writing a stand-alone slide show: the player program joined with one
// album into a single executable file.
//
//   offset  size         content
//   0       P            the player program, the bytes of the editor's own
//                        section "MSS" (P = their count)
//   P       280 + L      the album as a self-contained program file: the
//                        part header, then the album's container unchanged
//                        (an encrypted album stays encrypted)
//   later   any          only once the player saves options: its section
//                        "XSL"; the builder never writes one
//
// The player finds the album by the container's signatures, so neither the
// program in front nor an options section behind disturbs it.
//
// Steps of WriteStandAloneShow; nothing that existed is touched before the
// new show is complete:
//   1. the player is written to a new file created exclusively beside the
//      destination;
//   2. the engine joins it with the album into a second new file there;
//   3. that file gets the mode 0755 less the umask;
//   4. it is renamed to the destination: over an existing destination only
//      when the user agreed to replace it (rename(2) swaps it in whole), and
//      never over a file that appeared after the question;
//   5. the player's file is removed.
// A failure anywhere removes both new files and raises; the destination is
// as it was.
#pragma once

#include <string>
#include <vector>

#include "engine/database/database.h"

namespace editor {

inline constexpr const char* kPlayerSection = "MSS";
inline constexpr const char* kNoPlayerMessage =
    "The slide-show player is missing from this installation.";
inline constexpr const char* kRefusedDestinationMessage =
    "The slide show cannot be written over the album, the program database or the running program.";
inline constexpr const char* kShowCreatedMessage = "Slide show successfully created.";

enum class TDestinationVerdict { Free, Exists, Refused };
// Refused for a name that denotes one of the protected files (base::SameFile)
// or a folder; Exists for another existing file.
TDestinationVerdict CheckShowDestination(const std::string& destination,
                                         const std::vector<std::string>& protected_files);

// The mode bits of a new program file of this process: 0755 less the umask.
unsigned ProgramFileMode();

// The steps above. player: the player program's bytes (raises
// kNoPlayerMessage when empty); album: the database component of the album.
void WriteStandAloneShow(engine::TSoloDatabase& album, const std::string& player,
                         const std::string& destination, bool replace_existing);

}  // namespace editor
