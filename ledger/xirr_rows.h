#pragma once
// Annualised returns of many sets of dated flows read where the rows are: the page's statement
// gives the flows, the page adds each set's closing flow (a holding's value on its date), and
// only the rates travel back. A list of fifty holdings of two hundred rows each no longer sends
// ten thousand flows to the page and back.

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// The last flow of one set, and the key that names the set in the statement's rows.
struct ClosingFlow {
  std::string key;
  std::string date;
  std::int64_t amount_minor = 0;
};

// A yearly rate in percent, or the sentence why there is none.
struct RateAnswer {
  std::optional<double> rate_pct;
  std::string error;
};

struct XirrRowsAnswer {
  std::vector<RateAnswer> sets;  // one per closing flow, in their order
  RateAnswer together;           // every set's flows at once, a day's flows summed
};

// Reads the rows of `sql` with `params` (columns `key`, `date` YYYY-MM-DD and `amountMinor`,
// money put in negative) and solves each set: its rows, then its closing flow. Rows whose key no
// closing flow names are left out, of the sets and of the whole. A set's refusal is its own
// answer; a statement that fails, writes, lacks a column, or gives a row that is not a flow fails
// the call.
std::expected<XirrRowsAnswer, std::string> xirr_of_rows(sqlite3* db, std::string_view sql, const nlohmann::json& params,
                                                        const std::vector<ClosingFlow>& closing);

// {"sets": [{"ratePct": n} | {"error": text}, …], "together": {…}}
nlohmann::json xirr_rows_json(const XirrRowsAnswer& answer);

}  // namespace varnel
