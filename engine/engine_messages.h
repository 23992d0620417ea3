// The engine's coded messages: native error code -> message text.
//
// Only the codes the engine raises carry their texts; every other code reads
// as "Unknown error", like a code missing from the table.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

constexpr int32_t errCannotAddIndexFieldNotFound = 1067;
constexpr int32_t errInvalidSessionName = 1072;
constexpr int32_t errSessionActive = 1073;
constexpr int32_t errAutoSessionNameEnabled = 1074;
constexpr int32_t errDuplicateSessionName = 1075;
constexpr int32_t errSessionNameMissing = 1076;
constexpr int32_t errAutoSessionNameSeveral = 1078;
constexpr int32_t errAutoSessionNameOther = 1079;
constexpr int32_t errDatabaseOpen = 1080;
constexpr int32_t errDatabaseNameMissing = 1081;
constexpr int32_t errDuplicateDatabaseName = 1082;
constexpr int32_t errNotEditing = 1085;
constexpr int32_t errFieldNotIndexed = 1086;
constexpr int32_t errVisibleRecordsList = 1089;

// The message index of a code, 0 ("Unknown error") when it has none.
int32_t MessageIndexOf(int32_t native_code);
// The stored text of a message index (placeholders left as they are).
std::string EngineMessage(int32_t message_index);

}  // namespace engine
