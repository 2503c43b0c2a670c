/*
 * Encodes transactions as CSV by appending to one growing string. add puts a CR LF and then
 * eighteen fields after what is there, so the text is a complete file after each call. Texts go
 * through append_csv_field, while amounts are digits, a sign and a point and skip it. Names and
 * kinds were already encoded by lookup_fields when the writer was built, so add appends them
 * unchanged.
 */
#include "ledger/transaction_csv.h"

#include <charconv>

namespace varnel {

// The names must stay in the order in which add writes its fields.
const std::string_view kTransactionCsvHeader =
    "id,date,type,amount_paise,amount_inr,currency,account_id,account_name,account_kind,category_id,"
    "category_name,category_kind,transfer_account_id,loan_id,investment_id,recurrence_id,notes,tags";

namespace {

void append_field(std::string& out, const std::optional<std::string_view>& value) {
  if (value) append_csv_field(out, *value);
}

void append_unsigned(std::string& out, std::uint64_t value) {
  // The largest value has 20 digits, so the conversion cannot run out of room and its error code
  // is not looked at.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

// The two fields of an id that is not in its lookup.
constexpr std::string_view kNoLookup = ",";

}  // namespace

void append_csv_field(std::string& out, std::string_view value) {
  if (value.find_first_of("\",\r\n") == std::string_view::npos) {
    out.append(value);
    return;
  }
  out.push_back('"');
  // Each pass copies up to and including a quote and then adds a second one: a"b is written as
  // "a""b".
  for (std::size_t start = 0;;) {
    const auto quote = value.find('"', start);
    if (quote == std::string_view::npos) {
      out.append(value.substr(start));
      break;
    }
    out.append(value.substr(start, quote + 1 - start)).push_back('"');
    start = quote + 1;
  }
  out.push_back('"');
}

void append_inr_text(std::string& out, std::int64_t amount_minor) {
  // Through unsigned arithmetic, so the most negative amount has a magnitude too.
  const std::uint64_t magnitude =
      amount_minor < 0 ? ~static_cast<std::uint64_t>(amount_minor) + 1 : static_cast<std::uint64_t>(amount_minor);
  // Written apart from the digits because the rupee part can be zero: -5 gives 0 rupees and must
  // still read "-0.05".
  if (amount_minor < 0) out.push_back('-');
  append_unsigned(out, magnitude / 100);
  const auto paise = static_cast<char>(magnitude % 100);
  out.push_back('.');
  // Two separate digits keep the leading zero, so 5 paise give "05".
  out.push_back(static_cast<char>('0' + paise / 10));
  out.push_back(static_cast<char>('0' + paise % 10));
}

std::string TransactionCsvWriter::lookup_fields(const CsvLookupEntry& entry) {
  std::string fields;
  append_csv_field(fields, entry.name);
  fields.push_back(',');
  append_csv_field(fields, entry.kind);
  return fields;
}

void TransactionCsvWriter::add(const CsvTransaction& row) {
  std::string& out = text_;
  out.append("\r\n");
  append_field(out, row.id);
  out.push_back(',');
  append_field(out, row.date);
  out.push_back(',');
  append_field(out, row.type);
  out.push_back(',');
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, row.amount_minor).ptr);
  out.push_back(',');
  append_inr_text(out, row.amount_minor);
  out.push_back(',');
  append_field(out, row.currency_code);
  out.push_back(',');
  append_field(out, row.account_id);
  out.push_back(',');
  const auto account = row.account_id ? accounts_.find(*row.account_id) : accounts_.end();
  // A stored value holds both fields with a comma between, such as Savings,bank. kNoLookup has
  // that comma too, which keeps the column count the same.
  out.append(account != accounts_.end() ? std::string_view(account->second) : kNoLookup);
  out.push_back(',');
  append_field(out, row.category_id);
  out.push_back(',');
  // Without this check, an entry whose id is empty would lend its name to rows without a category.
  const bool has_category = row.category_id && !row.category_id->empty();
  const auto category = has_category ? categories_.find(*row.category_id) : categories_.end();
  out.append(category != categories_.end() ? std::string_view(category->second) : kNoLookup);
  // The order of the header's last six columns.
  for (const auto* field : {&row.transfer_account_id, &row.loan_id, &row.investment_id, &row.recurrence_id,
                            &row.notes, &row.tags}) {
    out.push_back(',');
    append_field(out, *field);
  }
  ++rows_;
}

}  // namespace varnel
