#pragma once
// The transaction CSV file: a fixed header, one line per transaction, CR LF between lines and
// none after the last, a field quoted only when it holds a double quote, a comma, a CR or a LF.
// Pure: the rows come from whoever read them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// The header line, without a line end.
extern const std::string_view kTransactionCsvHeader;

// An account or a category as the file names it.
struct CsvLookupEntry {
  std::string id;
  std::string name;
  std::string kind;
};

// What one line is written from; an absent value is an empty field.
struct CsvTransaction {
  std::optional<std::string_view> id, date, type;
  std::int64_t amount_minor = 0;
  std::optional<std::string_view> currency_code, account_id, category_id, transfer_account_id, loan_id,
      investment_id, recurrence_id, notes, tags;
};

// Builds the whole file text, header first. An account's or category's name and kind are looked up
// by id (empty when unknown; a row without a category, or with an empty one, looks none up);
// for an id listed twice the later entry holds.
class TransactionCsvWriter {
 public:
  template <class Entries>
  TransactionCsvWriter(const Entries& accounts, const Entries& categories) : text_(kTransactionCsvHeader) {
    for (const CsvLookupEntry& a : accounts) accounts_.insert_or_assign(a.id, lookup_fields(a));
    for (const CsvLookupEntry& c : categories) categories_.insert_or_assign(c.id, lookup_fields(c));
  }

  void add(const CsvTransaction& row);
  std::size_t rows() const { return rows_; }
  std::string take() { return std::move(text_); }

 private:
  // A lookup's two fields, encoded once per id rather than once per line.
  static std::string lookup_fields(const CsvLookupEntry& entry);

  std::string text_;
  std::size_t rows_ = 0;
  std::map<std::string, std::string, std::less<>> accounts_;
  std::map<std::string, std::string, std::less<>> categories_;
};

// Appends one field as a line holds it: quoted, with its quotes doubled, only when it must be.
void append_csv_field(std::string& out, std::string_view value);

// Paise as plain rupees with two decimals: -123450 is "-1234.50".
void append_inr_text(std::string& out, std::int64_t amount_minor);

}  // namespace varnel
