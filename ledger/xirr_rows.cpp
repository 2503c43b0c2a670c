/*
 * Gives each closing flow's key the index of its set, then streams the statement's rows through a
 * reader that files each flow under that index. The closing flows are checked before the statement
 * runs, but appended only after it, so each ends its set. Every set is then solved alone, and all
 * of them once more merged by day. A refusal by the solver or the merge becomes an answer; a bad
 * closing flow, statement or row ends the call.
 */
#include "ledger/xirr_rows.h"

#include <array>
#include <map>
#include <unordered_map>

#include "engine/civil_date.h"
#include "engine/engine_json.h"
#include "engine/xirr.h"
#include "storage/sql_bridge.h"

namespace varnel {
namespace {

// These values index both kFlowColumnNames and the reader's columns_, so their order must match
// the names below.
enum FlowColumn { kFlowKey, kFlowDate, kFlowAmount, kFlowColumnCount };
constexpr std::array<const char*, kFlowColumnCount> kFlowColumnNames = {"key", "date", "amountMinor"};

// Keeps references, so the map and the sets must outlive it. start has to run before row: until
// then columns_ is all zeros and every field would come from column 0.
class FlowRowReader final : public RowReader {
 public:
  FlowRowReader(const std::unordered_map<std::string, std::size_t>& set_of_key, std::vector<std::vector<CashFlow>>& sets)
      : set_of_key_(set_of_key), sets_(sets) {}

  std::expected<void, std::string> start(sqlite3_stmt* stmt) override {
    auto columns = named_columns(stmt, kFlowColumnNames, "the flows' statement");
    if (!columns) return std::unexpected(columns.error());
    columns_ = *columns;
    return {};
  }

  std::expected<void, std::string> row(sqlite3_stmt* stmt) override {
    const auto key = text(stmt, kFlowKey);
    const auto set = set_of_key_.find(std::string(key));
    // Skipped before the date and amount are looked at, so a malformed row under an unnamed key
    // does not fail the call.
    if (set == set_of_key_.end()) return {};
    const auto date = to_date("date", text(stmt, kFlowDate));
    if (!date) return std::unexpected(date.error());
    // The stored type is checked because sqlite3_column_int64 converts silently: 1.5 would be read
    // as 1.
    if (sqlite3_column_type(stmt, columns_[kFlowAmount]) != SQLITE_INTEGER) {
      return std::unexpected("a flow of " + std::string(key) + " has an amount that is not a whole number of paise");
    }
    sets_[set->second].push_back({*date, sqlite3_column_int64(stmt, columns_[kFlowAmount])});
    return {};
  }

 private:
  std::string_view text(sqlite3_stmt* stmt, FlowColumn c) const {
    // The text is fetched before its length, since the fetch may convert the value and change its
    // byte count. NULL becomes an empty view.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, columns_[c]));
    return {bytes != nullptr ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, columns_[c]))};
  }

  const std::unordered_map<std::string, std::size_t>& set_of_key_;
  std::vector<std::vector<CashFlow>>& sets_;
  std::array<int, kFlowColumnCount> columns_{};
};

RateAnswer solve(std::span<const CashFlow> flows) {
  const auto rate = xirr(flows);
  if (!rate) return {std::nullopt, rate.error().message()};
  return {*rate * 100, {}};
}

// The sets as one stream, one flow a day: summing a day's flows leaves every rate's present value
// as it was, and a day whose flows cancel adds nothing. A day whose sum 64 bits cannot hold is
// refused rather than wrapped into a flow of the other sign.
std::expected<std::vector<CashFlow>, std::string> together(const std::vector<std::vector<CashFlow>>& sets) {
  std::map<Date, std::int64_t> by_day;
  for (const auto& set : sets) {
    for (const CashFlow& f : set) {
      std::int64_t& day = by_day[f.date];
      // The first flow of a day is added to the zero that the map lookup creates.
      if (__builtin_add_overflow(day, f.amount_minor, &day)) {
        return std::unexpected("the flows of " + format_iso_date(f.date) + " add up to more than can be counted");
      }
    }
  }
  std::vector<CashFlow> flows;
  flows.reserve(by_day.size());
  for (const auto& [date, amount] : by_day) {
    if (amount != 0) flows.push_back({date, amount});
  }
  return flows;
}

Json rate_json(const RateAnswer& answer) {
  return answer.rate_pct ? Json{{"ratePct", *answer.rate_pct}} : Json{{"error", answer.error}};
}

}  // namespace

std::expected<XirrRowsAnswer, std::string> xirr_of_rows(sqlite3* db, std::string_view sql, const Json& params,
                                                        const std::vector<ClosingFlow>& closing) {
  std::unordered_map<std::string, std::size_t> set_of_key;
  std::vector<CashFlow> last;
  last.reserve(closing.size());
  for (std::size_t i = 0; i < closing.size(); ++i) {
    // emplace returns false for a key already present, so a repeated key is refused here.
    if (!set_of_key.emplace(closing[i].key, i).second) {
      return std::unexpected("the set " + closing[i].key + " has two closing flows");
    }
    const auto date = to_date("date", closing[i].date);
    if (!date) return std::unexpected(date.error());
    last.push_back({*date, closing[i].amount_minor});
  }
  std::vector<std::vector<CashFlow>> sets(closing.size());
  FlowRowReader reader(set_of_key, sets);
  if (auto read = read_rows(db, sql, params, reader); !read) return std::unexpected(read.error());
  for (std::size_t i = 0; i < sets.size(); ++i) sets[i].push_back(last[i]);

  XirrRowsAnswer answer;
  answer.sets.reserve(sets.size());
  for (const auto& set : sets) answer.sets.push_back(solve(set));
  const auto whole = together(sets);
  answer.together = whole ? solve(*whole) : RateAnswer{std::nullopt, whole.error()};
  return answer;
}

Json xirr_rows_json(const XirrRowsAnswer& answer) {
  // Starts as an array so that an empty list is written as [] and not as null.
  Json sets = Json::array();
  for (const RateAnswer& set : answer.sets) sets.push_back(rate_json(set));
  return Json{{"sets", std::move(sets)}, {"together", rate_json(answer.together)}};
}

}  // namespace varnel
