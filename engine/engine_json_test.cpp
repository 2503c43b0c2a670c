/*
 * Checks the JSON text of schedules and dates: three schedule rows against the same rows dumped by
 * the nlohmann library, character for character, and the empty and single-date cases against
 * literal text.
 */
#include "engine/engine_json.h"

#include <gtest/gtest.h>

#include <limits>

namespace varnel {
namespace {

using namespace std::chrono;

// The same row written by the general JSON library, members in the same order.
std::string library_row(const ScheduleRow& r) {
  nlohmann::ordered_json j;
  j["period"] = r.period;
  j["dueDate"] = format_iso_date(r.due_date);
  j["principalPaidMinor"] = r.principal_paid_minor;
  j["interestPaidMinor"] = r.interest_paid_minor;
  j["balanceAfterMinor"] = r.balance_after_minor;
  j["finalPeriod"] = r.final_period;
  return j.dump();
}

TEST(EngineJson, ScheduleTextMatchesTheLibraryForExtremeValues) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // The rows sit where number writing tends to break: the lowest int64 has no positive counterpart
  // to negate into, 9 and 10 or -1 and -10 differ in length, and years 0 and 9999 must both fill
  // four digits.
  const Schedule rows = {
      {std::numeric_limits<std::uint32_t>::max(), Date{year{9999}, December, day{31}}, kMin, kMax, kMin, false},
      {1, Date{year{0}, January, day{1}}, 0, -1, 9, true},
      {10, Date{year{2024}, February, day{29}}, -10, 10, -100000, false},
  };
  const std::string text = schedule_json(rows);
  EXPECT_EQ(text, "[" + library_row(rows[0]) + "," + library_row(rows[1]) + "," + library_row(rows[2]) + "]");
  EXPECT_EQ(text.capacity(), text.size()) << "written into a right-sized buffer";
}

TEST(EngineJson, EmptyListsAreWrittenAsEmptyArrays) {
  EXPECT_EQ(schedule_json({}), "[]");
  EXPECT_EQ(dates_json({}), "[]");
  EXPECT_EQ(dates_json({Date{year{2025}, March, day{9}}}), R"(["2025-03-09"])");
}

}  // namespace
}  // namespace varnel
