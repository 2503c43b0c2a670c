// The transaction CSV file as the writer lays it out: columns, lookups, amounts and quoting.

#include "ledger/transaction_csv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace varnel {
namespace {

using Entries = std::vector<CsvLookupEntry>;

const Entries kAccounts = {{"acc_1", "Savings", "bank"}};
const Entries kCategories = {{"cat_1", "Food", "expense"}};

// A plain expense with both lookup ids set and the optional texts absent. The fields are views, so
// what a test assigns must outlive the row; string literals do.
CsvTransaction row() {
  CsvTransaction r;
  r.id = "txn_1";
  r.date = "2026-04-28";
  r.type = "expense";
  r.amount_minor = 284500;
  r.currency_code = "INR";
  r.account_id = "acc_1";
  r.category_id = "cat_1";
  return r;
}

// Without lookup lists, the name and kind fields of the account and the category are empty.
std::string csv(const std::vector<CsvTransaction>& rows, const Entries& accounts = {},
                const Entries& categories = {}) {
  TransactionCsvWriter writer(accounts, categories);
  for (const auto& r : rows) writer.add(r);
  return writer.take();
}

// The fields of the only data line, split on commas (for rows without quoted commas).
std::vector<std::string> fields_of(const std::string& text) {
  const auto start = text.find("\r\n");
  std::vector<std::string> out;
  std::stringstream line(start == std::string::npos ? "" : text.substr(start + 2));
  for (std::string field; std::getline(line, field, ',');) out.push_back(field);
  // getline gives nothing for an empty field after the last comma, so it is added here; otherwise
  // a line with no tags would come out one field short.
  if (!text.empty() && text.back() == ',') out.emplace_back();
  return out;
}

const std::string kHeader(kTransactionCsvHeader);

TEST(TransactionCsv, NoRowsIsTheHeaderAloneWithoutALineEnd) {
  EXPECT_EQ(csv({}), kHeader);
  // The other tests compare with the constant itself, so only this literal would show a renamed or
  // moved column.
  EXPECT_EQ(kHeader,
            "id,date,type,amount_paise,amount_inr,currency,account_id,account_name,account_kind,category_id,"
            "category_name,category_kind,transfer_account_id,loan_id,investment_id,recurrence_id,notes,tags");
}

TEST(TransactionCsv, WritesTheEighteenValuesInColumnOrderWithLookedUpNames) {
  auto r = row();
  r.loan_id = "loan_1";
  r.recurrence_id = "rec_1";
  r.tags = "food";
  EXPECT_EQ(csv({r}, kAccounts, kCategories),
            kHeader + "\r\ntxn_1,2026-04-28,expense,284500,2845.00,INR,acc_1,Savings,bank,cat_1,Food,expense,,loan_1,,"
                      "rec_1,,food");
  auto second = row();
  second.id = "txn_2";
  second.notes = "x";
  // The second line begins exactly where the text of one row ends, so nothing follows the last
  // line of a file.
  EXPECT_EQ(csv({r, second}).find("\r\ntxn_2,"), csv({r}).size()) << "lines are joined by CR LF, in the order given";
}

TEST(TransactionCsv, WritesPaiseAsPlainDigitsAndRupeesWithTwoDecimals) {
  struct Case {
    std::int64_t paise;
    const char* digits;
    const char* rupees;
  };
  // 5 needs zeros on both sides of the point. 9007199254740991 is 2^53 - 1, beyond which a double
  // no longer holds every whole number. The smallest 64-bit value has no positive counterpart in
  // its own type, so a plain negation would overflow.
  const Case cases[] = {
      {5, "5", "0.05"},
      {100, "100", "1.00"},
      {284500, "284500", "2845.00"},
      {-123450, "-123450", "-1234.50"},
      {0, "0", "0.00"},
      {9007199254740991, "9007199254740991", "90071992547409.91"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807", "92233720368547758.07"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808", "-92233720368547758.08"},
  };
  for (const Case& c : cases) {
    auto r = row();
    r.amount_minor = c.paise;
    const auto fields = fields_of(csv({r}));
    // Stops before the indexing below could read past the end of a short line.
    ASSERT_GE(fields.size(), 5u);
    EXPECT_EQ(fields[3], c.digits);
    EXPECT_EQ(fields[4], c.rupees) << c.paise;
  }
}

TEST(TransactionCsv, LeavesLookupFieldsEmptyForNoCategoryOrAnUnknownId) {
  auto none = row();
  none.category_id = std::nullopt;
  auto empty = row();
  empty.category_id = "";
  auto gone = row();
  gone.category_id = "cat_gone";
  auto no_account = row();
  no_account.account_id = "acc_gone";
  // Would match if an empty category id were looked up, and "Nameless" would then appear in the
  // line.
  const Entries with_empty_id = {{"", "Nameless", "expense"}};
  using Fields = std::vector<std::string>;
  // Takes an id with its name and kind: from 6 for the account, from 9 for the category. A line
  // that is too short gives an empty list, which fails the comparison instead of reading past the
  // end.
  const auto slice = [](const std::string& text, std::size_t from) {
    const auto all = fields_of(text);
    return all.size() < from + 3 ? Fields{} : Fields(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(from) + 3);
  };
  EXPECT_EQ(slice(csv({none}, kAccounts, kCategories), 9), (Fields{"", "", ""}));
  EXPECT_EQ(slice(csv({gone}, kAccounts, kCategories), 9), (Fields{"cat_gone", "", ""}));
  EXPECT_EQ(slice(csv({empty}, kAccounts, with_empty_id), 9), (Fields{"", "", ""}));
  EXPECT_EQ(slice(csv({no_account}, kAccounts, kCategories), 6), (Fields{"acc_gone", "", ""}));
  EXPECT_EQ(slice(csv({row()}, kAccounts, kCategories), 6), (Fields{"acc_1", "Savings", "bank"}));
}

TEST(TransactionCsv, TheLaterOfTwoLookupEntriesForOneIdHolds) {
  // If the first entry were kept instead, the line would say Old and bank.
  const Entries accounts = {{"acc_1", "Old", "bank"}, {"acc_1", "New", "card"}};
  const auto fields = fields_of(csv({row()}, accounts));
  EXPECT_EQ(fields[7], "New");
  EXPECT_EQ(fields[8], "card");
}

TEST(TransactionCsv, QuotesAFieldOnlyWhenItHoldsAQuoteACommaOrALineEnd) {
  struct Case {
    const char* notes;
    const char* written;
  };
  // A lone quote becomes four: the outer pair and the doubled one inside. Spaces at the ends,
  // semicolons, tabs and characters outside ASCII do not call for quotes.
  const Case cases[] = {
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"cr\rhere", "\"cr\rhere\""},
      {" leading space ", " leading space "},
      {"₹ semi; colon\ttab", "₹ semi; colon\ttab"},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto r = row();
    r.notes = c.notes;
    // A value in the last column puts a comma after the notes, so the check below sees where the
    // field ends as well as where it begins.
    r.tags = "t";
    const std::string text = csv({r});
    EXPECT_TRUE(text.ends_with("," + std::string(c.written) + ",t")) << text;
  }
  // Names and kinds of the lookups are encoded by the same rule.
  const Entries accounts = {{"acc_1", "Wallet, \"daily\"", "bank"}};
  // Only the name is quoted. The kind after it stays plain, which shows that the two are encoded
  // separately and then joined.
  EXPECT_NE(csv({row()}, accounts).find(",acc_1,\"Wallet, \"\"daily\"\"\",bank,"), std::string::npos);
}

TEST(TransactionCsv, AnAbsentValueIsAnEmptyField) {
  CsvTransaction r;  // every text absent
  // The amount is not optional, so it is written as 0 and 0.00 while the sixteen other fields stay
  // empty between seventeen commas.
  EXPECT_EQ(csv({r}), kHeader + "\r\n,,,0,0.00,,,,,,,,,,,,,");
}

}  // namespace
}  // namespace varnel
