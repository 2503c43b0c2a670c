#include <gtest/gtest.h>

#include "app/command_table.h"

namespace varnel {
namespace {

TEST(CommandTable, HostCommandIsRegisteredOnce) {
  const auto& t = command_table();
  const Command* c = t.find("write_text_file");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->takes_storage);  // for the data folder, where it never writes
  EXPECT_EQ(t.find("write_text_file "), nullptr);
}

}  // namespace
}  // namespace varnel
