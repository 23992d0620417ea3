/*
 * Checks the message text, native code and message index that an engine exception builds from a
 * numeric code and optional component name.
 */
#include "engine/tbl_exception.h"

#include <gtest/gtest.h>

#include "engine/engine_messages.h"

namespace engine {
namespace {

// An empty component drops the prefix with its colon. Unlisted codes give the unknown-error text
// and index 0, and five digits is a minimum width: 9 becomes 00009, while 123456 stays whole.
TEST(TblException, TextCarriesComponentMessageAndFiveDigitCode) {
  struct Case {
    int32_t code;
    std::string component;
    std::string text;
    int32_t index;
  } cases[] = {
      {1076, "Session1", "Session1: Session name missing - Native error: 01076", 97},
      {1080, "", "Cannot perform this operation on an open database - Native error: 01080", 101},
      {9, "", "Unknown error - Native error: 00009", 0},
      {123456, "X", "X: Unknown error - Native error: 123456", 0},
  };
  for (const Case& c : cases) {
    ETblException e(c.code, c.component);
    EXPECT_EQ(e.Message(), c.text);
    EXPECT_EQ(e.NativeError(), c.code);
    EXPECT_EQ(e.MessageIndex(), c.index);
  }
}

// Arguments fill the message's placeholders, and the component is optional here as well.
TEST(TblException, FmtFillsThePlaceholders) {
  EXPECT_EQ(ETblException::CreateFmt(1082, {"DB"}).Message(),
            "Duplicate database name 'DB' - Native error: 01082");
  EXPECT_EQ(ETblException::CreateFmt(1067, {"AGE"}, "T").Message(),
            "T: Cannot add index. Field 'AGE' not found - Native error: 01067");
}

}  // namespace
}  // namespace engine
