/*
 * Pins down the shared command table: lookup by exact name, the storage flag of each command and
 * the total count, so a command that is added, dropped or renamed fails here until the list below
 * is changed with it.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "app/command_table.h"

namespace varnel {
namespace {

TEST(CommandTable, HostCommandIsRegisteredOnce) {
  const auto& t = command_table();
  const Command* c = t.find("write_text_file");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->takes_storage);  // for the data folder, where it never writes
  // The trailing space makes this another name: lookup compares the whole text and trims nothing.
  EXPECT_EQ(t.find("write_text_file "), nullptr);
}

// The page calls these and no others; the storage ones receive the storage state.
TEST(CommandTable, HoldsEveryCommandOfThePageWithItsStorageFlag) {
  struct Listed {
    const char* name;
    bool takes_storage;
  };
  const Listed listed[] = {
      {"db_status", true},
      {"db_unlock", true},
      {"db_setup_portable", true},
      {"db_forget_on_this_machine", true},
      {"db_select", true},
      {"db_execute", true},
      {"backup_database", true},
      {"import_database", true},
      {"revert_to_snapshot", true},
      {"write_text_file", true},
      {"export_transactions_csv", true},
      {"compute_xirr_of_rows", true},
      {"generate_loan_schedule", false},
      {"simulate_loan_prepayment", false},
      {"recurrence_to_rrule_string", false},
      {"recurrence_next_occurrences", false},
      {"compute_xirr", false},
      {"compute_xirr_sets", false},
  };
  const auto& t = command_table();
  for (const Listed& l : listed) {
    const Command* c = t.find(l.name);
    ASSERT_NE(c, nullptr) << l.name;
    EXPECT_EQ(c->takes_storage, l.takes_storage) << l.name;
  }
  // The loop proves only that the listed names exist. With 18 distinct names found, a size of 18
  // leaves no room for an unlisted command.
  EXPECT_EQ(t.size(), std::size(listed));
}

}  // namespace
}  // namespace varnel
