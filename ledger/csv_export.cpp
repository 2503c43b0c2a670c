/*
 * Runs a statement and turns its rows into the text of a CSV file. read_rows drives a
 * CsvRowReader: start finds where each named column sits, and row uses those positions to pass one
 * transaction at a time to the TransactionCsvWriter, so start has to come first. When read_rows
 * reports an error, the text built so far is dropped and the error is returned in its place.
 */
#include "ledger/csv_export.h"

#include <array>
#include <optional>

#include "storage/sql_bridge.h"

namespace varnel {
namespace {

// Indexes both kColumnNames and columns_, so the order here must match the names below, and
// kColumnCount must stay last.
enum Column {
  kId,
  kDate,
  kType,
  kAmount,
  kCurrency,
  kAccount,
  kCategory,
  kTransferAccount,
  kLoan,
  kInvestment,
  kRecurrence,
  kNotes,
  kTags,
  kColumnCount
};

// A name left out would still compile and leave a null pointer at the end of the array.
constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "id",     "date",      "type",         "amountMinor", "currencyCode", "accountId", "categoryId",
    "transferAccountId", "loanId", "investmentId", "recurrenceId", "notes", "tags"};

class CsvRowReader final : public RowReader {
 public:
  explicit CsvRowReader(TransactionCsvWriter& writer) : writer_(writer) {}

  std::expected<void, std::string> start(sqlite3_stmt* stmt) override {
    auto columns = named_columns(stmt, kColumnNames, "the export's statement");
    if (!columns) return std::unexpected(columns.error());
    columns_ = *columns;
    return {};
  }

  std::expected<void, std::string> row(sqlite3_stmt* stmt) override {
    // The view points into SQLite's own memory and holds only until the statement moves on. NULL
    // becomes an absent value.
    const auto text = [&](Column c) -> std::optional<std::string_view> {
      const int i = columns_[c];
      if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return std::nullopt;
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return std::string_view(bytes != nullptr ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    };
    CsvTransaction row;
    // Checked first because sqlite3_column_int64 would quietly turn 1.5 into 1 and NULL into 0.
    if (sqlite3_column_type(stmt, columns_[kAmount]) != SQLITE_INTEGER) {
      return std::unexpected("the transaction " + std::string(text(kId).value_or("")) +
                             " has an amount that is not a whole number of paise");
    }
    row.amount_minor = sqlite3_column_int64(stmt, columns_[kAmount]);
    row.id = text(kId);
    row.date = text(kDate);
    row.type = text(kType);
    row.currency_code = text(kCurrency);
    row.account_id = text(kAccount);
    row.category_id = text(kCategory);
    row.transfer_account_id = text(kTransferAccount);
    row.loan_id = text(kLoan);
    row.investment_id = text(kInvestment);
    row.recurrence_id = text(kRecurrence);
    row.notes = text(kNotes);
    row.tags = text(kTags);
    // add copies the bytes into the file text, so no view is needed after this call.
    writer_.add(row);
    return {};
  }

 private:
  TransactionCsvWriter& writer_;
  std::array<int, kColumnCount> columns_{};
};

}  // namespace

std::expected<std::string, std::string> transactions_csv_text(sqlite3* db, std::string_view sql,
                                                               const nlohmann::json& params,
                                                               const std::vector<CsvLookupEntry>& accounts,
                                                               const std::vector<CsvLookupEntry>& categories) {
  TransactionCsvWriter writer(accounts, categories);
  CsvRowReader reader(writer);
  if (auto read = read_rows(db, sql, params, reader); !read) return std::unexpected(read.error());
  return writer.take();
}

}  // namespace varnel
