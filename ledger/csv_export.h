#pragma once
// A transaction export done wholly in the back end: the page's own list statement (its filters
// bound as parameters) is read here and written as the CSV file, so a whole book never crosses
// to the page and back as text.

#include <sqlite3.h>

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/transaction_csv.h"

namespace varnel {

// The file text of the rows `sql` reads with `params`. The statement names its columns as the
// page's rows do: id, date, type, amountMinor, currencyCode, accountId, categoryId,
// transferAccountId, loanId, investmentId, recurrenceId, notes, tags.
std::expected<std::string, std::string> transactions_csv_text(sqlite3* db, std::string_view sql,
                                                               const nlohmann::json& params,
                                                               const std::vector<CsvLookupEntry>& accounts,
                                                               const std::vector<CsvLookupEntry>& categories);

}  // namespace varnel
