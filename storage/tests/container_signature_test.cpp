#include "storage/container/container_signature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/strings.h"

namespace {

TEST(ContainerSignature, TextsAreTheFormatsSignatures) {
  EXPECT_EQ(base::LowerCase(storage::PartSignature()), "solopart");
  EXPECT_EQ(base::LowerCase(storage::ContainerSignature()), "solocntr");
  EXPECT_EQ(storage::PartSignature(), base::UpperCase(storage::PartSignature()));
  EXPECT_EQ(storage::ContainerSignature(), base::UpperCase(storage::ContainerSignature()));
}

// The player finds its album by scanning its own file for the signatures; a
// program image that held them as constants would be found instead.
TEST(ContainerSignature, ProgramImageHoldsNoSignature) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(image.size(), 100000u);
  for (const std::string* signature : {&storage::PartSignature(), &storage::ContainerSignature()})
    EXPECT_EQ(image.find(*signature), std::string::npos) << *signature;
}

}  // namespace
