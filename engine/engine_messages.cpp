/*
 * Turns a native error code into its message text in two steps over one fixed table: the code
 * gives a message index, and the index gives the stored text. Index 0 marks a code without a row,
 * so the result of the first step can go straight into the second.
 */
#include "engine/engine_messages.h"

namespace engine {

namespace {

struct CodeRow {
  int32_t code;
  int32_t index;
  const char* text;
};

// The distance between code and index varies (1067 gives 89, 1072 gives 93), so both lookups
// search the rows instead of calculating.
constexpr CodeRow kRows[] = {
    {1067, 89, "Cannot add index. Field '%s' not found"},
    {1072, 93, "Invalid session name '%s'"},
    {1073, 94, "Cannot perform this operation on an active session"},
    {1074, 95, "Cannot modify SessionName while AutoSessionName is enabled"},
    {1075, 96, "Duplicate session name '%s'"},
    {1076, 97, "Session name missing"},
    {1078, 99,
     "Cannot enable AutoSessionName property with more than one session on a form or "
     "data-module"},
    {1079, 100,
     "Cannot add a session to the form or data-module while session '%s' has AutoSessionName "
     "enabled"},
    {1080, 101, "Cannot perform this operation on an open database"},
    {1081, 102, "Database name missing"},
    {1082, 103, "Duplicate database name '%s'"},
    {1085, 106, "Dataset not in edit or insert mode"},
    {1086, 107, "Field '%s' is not indexed and cannot be modified"},
    {1089, 110, "Internal engine error. Cannot create visible records list"},
};

}  // namespace

int32_t MessageIndexOf(int32_t native_code) {
  for (const CodeRow& r : kRows)
    if (r.code == native_code) return r.index;
  return 0;
}

// Code 1080 gives index 101 and then its text. A nonzero index that no row holds gives an empty
// string, not "Unknown error".
std::string EngineMessage(int32_t message_index) {
  if (message_index == 0) return "Unknown error";
  for (const CodeRow& r : kRows)
    if (r.index == message_index) return r.text;
  return "";
}

}  // namespace engine
