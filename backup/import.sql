-- Copies every live book of the attached backup `bk` into `main` as new books, with everything
-- that belongs to them, under fresh identifiers. Runs as one batch inside one transaction.
--
-- Every old identifier is translated through a temporary map table (old_id -> new_id). A map
-- holds only the rows that are really inserted, so a translated reference always points to a row
-- that exists. Parents are inserted before children while foreign keys are enforced.
--
-- Bound by the caller:
--   :name_suffix                 appended to the name of every imported book
-- Prepared by the caller:
--   temp.bk_recurrence_transfer  (old_id, account_old_id): the destination account of each backup
--                                recurrence, or NULL for backups made before that column existed
--   temp.bk_budget,              the backup's budget tables, or no rows for backups made before
--   temp.bk_budget_rollover      budgets existed
--   temp.bk_saved_search         the backup's saved searches, or no rows for backups made before
--                                they existed
--   temp.bk_holding_units        the backup's units of contributions and withdrawals, or no rows
--                                for backups made before units existed

DROP TABLE IF EXISTS temp.map_book;
DROP TABLE IF EXISTS temp.map_account;
DROP TABLE IF EXISTS temp.map_category;
DROP TABLE IF EXISTS temp.map_loan;
DROP TABLE IF EXISTS temp.map_investment;
DROP TABLE IF EXISTS temp.map_recurrence;
DROP TABLE IF EXISTS temp.map_lending;
DROP TABLE IF EXISTS temp.map_txn;

BEGIN;

CREATE TEMP TABLE map_book (old_id TEXT PRIMARY KEY, new_id TEXT NOT NULL UNIQUE);
CREATE TEMP TABLE map_account (old_id TEXT PRIMARY KEY, new_id TEXT NOT NULL UNIQUE);
CREATE TEMP TABLE map_category (old_id TEXT PRIMARY KEY, new_id TEXT NOT NULL UNIQUE);
CREATE TEMP TABLE map_loan (old_id TEXT PRIMARY KEY, new_id TEXT NOT NULL UNIQUE);
CREATE TEMP TABLE map_investment (old_id TEXT PRIMARY KEY, new_id TEXT NOT NULL UNIQUE);
CREATE TEMP TABLE map_recurrence (old_id TEXT PRIMARY KEY, new_id TEXT NOT NULL UNIQUE);
CREATE TEMP TABLE map_lending (old_id TEXT PRIMARY KEY, new_id TEXT NOT NULL UNIQUE);
CREATE TEMP TABLE map_txn (old_id TEXT PRIMARY KEY, new_id TEXT NOT NULL UNIQUE);

-- 1. Books: live ones only; a soft-deleted book stays out with everything in it.
INSERT INTO temp.map_book (old_id, new_id)
SELECT b.id, 'book_' || lower(hex(randomblob(12)))
FROM bk.book AS b
WHERE b.deleted_at IS NULL;

INSERT INTO main.book (id, name, kind, base_currency, created_at, updated_at, deleted_at)
SELECT m.new_id, b.name || :name_suffix, b.kind, b.base_currency, b.created_at, b.updated_at, b.deleted_at
FROM temp.map_book AS m
JOIN bk.book AS b ON b.id = m.old_id;

-- 2. Accounts, soft-deleted ones too.
INSERT INTO temp.map_account (old_id, new_id)
SELECT a.id, 'acc_' || lower(hex(randomblob(12)))
FROM bk.account AS a
JOIN temp.map_book AS mb ON mb.old_id = a.book_id;

INSERT INTO main.account (id, book_id, name, kind, opening_balance_minor, currency_code, archived,
                          created_at, updated_at, deleted_at)
SELECT m.new_id, mb.new_id, a.name, a.kind, a.opening_balance_minor, a.currency_code, a.archived,
       a.created_at, a.updated_at, a.deleted_at
FROM temp.map_account AS m
JOIN bk.account AS a ON a.id = m.old_id
JOIN temp.map_book AS mb ON mb.old_id = a.book_id;

-- 3. Categories: inserted without parents, then linked once every category of the import exists.
INSERT INTO temp.map_category (old_id, new_id)
SELECT c.id, 'cat_' || lower(hex(randomblob(12)))
FROM bk.category AS c
JOIN temp.map_book AS mb ON mb.old_id = c.book_id;

INSERT INTO main.category (id, book_id, name, kind, color, icon, parent_id, created_at, updated_at, deleted_at)
SELECT m.new_id, mb.new_id, c.name, c.kind, c.color, c.icon, NULL, c.created_at, c.updated_at, c.deleted_at
FROM temp.map_category AS m
JOIN bk.category AS c ON c.id = m.old_id
JOIN temp.map_book AS mb ON mb.old_id = c.book_id;

UPDATE main.category
SET parent_id = (
  SELECT mp.new_id
  FROM temp.map_category AS mc
  JOIN bk.category AS c ON c.id = mc.old_id
  JOIN temp.map_category AS mp ON mp.old_id = c.parent_id
  WHERE mc.new_id = main.category.id)
WHERE id IN (SELECT new_id FROM temp.map_category);

-- 4. Loans: a loan whose account is not imported stays out.
INSERT INTO temp.map_loan (old_id, new_id)
SELECT l.id, 'loan_' || lower(hex(randomblob(12)))
FROM bk.loan AS l
JOIN temp.map_book AS mb ON mb.old_id = l.book_id
JOIN temp.map_account AS ma ON ma.old_id = l.account_id;

INSERT INTO main.loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months,
                       start_date, emi_minor, revolving, currency_code, status, created_at, updated_at, deleted_at)
SELECT m.new_id, mb.new_id, ma.new_id, l.name, l.kind, l.principal_minor, l.interest_apr, l.tenure_months,
       l.start_date, l.emi_minor, l.revolving, l.currency_code, l.status, l.created_at, l.updated_at, l.deleted_at
FROM temp.map_loan AS m
JOIN bk.loan AS l ON l.id = m.old_id
JOIN temp.map_book AS mb ON mb.old_id = l.book_id
JOIN temp.map_account AS ma ON ma.old_id = l.account_id;

-- 5. Investments.
INSERT INTO temp.map_investment (old_id, new_id)
SELECT i.id, 'inv_' || lower(hex(randomblob(12)))
FROM bk.investment AS i
JOIN temp.map_book AS mb ON mb.old_id = i.book_id;

INSERT INTO main.investment (id, book_id, name, kind, allocation_target_pct, cost_basis_minor, current_value_minor,
                             value_updated_at, currency_code, created_at, updated_at, deleted_at)
SELECT m.new_id, mb.new_id, i.name, i.kind, i.allocation_target_pct, i.cost_basis_minor, i.current_value_minor,
       i.value_updated_at, i.currency_code, i.created_at, i.updated_at, i.deleted_at
FROM temp.map_investment AS m
JOIN bk.investment AS i ON i.id = m.old_id
JOIN temp.map_book AS mb ON mb.old_id = i.book_id;

-- 6. Recurrences; template references become NULL when their row is not imported.
INSERT INTO temp.map_recurrence (old_id, new_id)
SELECT r.id, 'rec_' || lower(hex(randomblob(12)))
FROM bk.recurrence AS r
JOIN temp.map_book AS mb ON mb.old_id = r.book_id;

INSERT INTO main.recurrence (id, book_id, frequency, interval, day_of_month, weekday_mask, start_date, end_date,
                             rrule, template_account_id, template_category_id, template_amount_minor,
                             template_type, template_notes, template_transfer_account_id,
                             created_at, updated_at, deleted_at)
SELECT m.new_id, mb.new_id, r.frequency, r.interval, r.day_of_month, r.weekday_mask, r.start_date, r.end_date,
       r.rrule,
       (SELECT x.new_id FROM temp.map_account AS x WHERE x.old_id = r.template_account_id),
       (SELECT x.new_id FROM temp.map_category AS x WHERE x.old_id = r.template_category_id),
       r.template_amount_minor, r.template_type, r.template_notes,
       (SELECT x.new_id FROM temp.bk_recurrence_transfer AS t
        JOIN temp.map_account AS x ON x.old_id = t.account_old_id
        WHERE t.old_id = r.id),
       r.created_at, r.updated_at, r.deleted_at
FROM temp.map_recurrence AS m
JOIN bk.recurrence AS r ON r.id = m.old_id
JOIN temp.map_book AS mb ON mb.old_id = r.book_id;

-- 7. Lendings; the account becomes NULL when it is not imported.
INSERT INTO temp.map_lending (old_id, new_id)
SELECT l.id, 'lend_' || lower(hex(randomblob(12)))
FROM bk.lending AS l
JOIN temp.map_book AS mb ON mb.old_id = l.book_id;

INSERT INTO main.lending (id, book_id, person, direction, principal_minor, opened_date, due_date, account_id,
                          status, notes, created_at, updated_at, deleted_at)
SELECT m.new_id, mb.new_id, l.person, l.direction, l.principal_minor, l.opened_date, l.due_date,
       (SELECT x.new_id FROM temp.map_account AS x WHERE x.old_id = l.account_id),
       l.status, l.notes, l.created_at, l.updated_at, l.deleted_at
FROM temp.map_lending AS m
JOIN bk.lending AS l ON l.id = m.old_id
JOIN temp.map_book AS mb ON mb.old_id = l.book_id;

-- 8. Transactions: one whose own account is not imported stays out; every other reference
-- becomes NULL when its row is not imported.
INSERT INTO temp.map_txn (old_id, new_id)
SELECT t.id, 'txn_' || lower(hex(randomblob(12)))
FROM bk.transaction_ AS t
JOIN temp.map_book AS mb ON mb.old_id = t.book_id
JOIN temp.map_account AS ma ON ma.old_id = t.account_id;

INSERT INTO main.transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
                               transfer_account_id, loan_id, investment_id, recurrence_id, notes, tags,
                               attachment_path, created_at, updated_at, deleted_at, lending_id)
SELECT m.new_id, mb.new_id, t.date, t.amount_minor, t.currency_code, t.type,
       (SELECT x.new_id FROM temp.map_category AS x WHERE x.old_id = t.category_id),
       ma.new_id,
       (SELECT x.new_id FROM temp.map_account AS x WHERE x.old_id = t.transfer_account_id),
       (SELECT x.new_id FROM temp.map_loan AS x WHERE x.old_id = t.loan_id),
       (SELECT x.new_id FROM temp.map_investment AS x WHERE x.old_id = t.investment_id),
       (SELECT x.new_id FROM temp.map_recurrence AS x WHERE x.old_id = t.recurrence_id),
       t.notes, t.tags, t.attachment_path, t.created_at, t.updated_at, t.deleted_at,
       (SELECT x.new_id FROM temp.map_lending AS x WHERE x.old_id = t.lending_id)
FROM temp.map_txn AS m
JOIN bk.transaction_ AS t ON t.id = m.old_id
JOIN temp.map_book AS mb ON mb.old_id = t.book_id
JOIN temp.map_account AS ma ON ma.old_id = t.account_id;

-- 9. Repayments of imported lendings.
INSERT INTO main.lending_repayment (id, lending_id, date, amount_minor, note, created_at)
SELECT 'lrp_' || lower(hex(randomblob(12))), ml.new_id, r.date, r.amount_minor, r.note, r.created_at
FROM bk.lending_repayment AS r
JOIN temp.map_lending AS ml ON ml.old_id = r.lending_id;

-- 10. Stored schedule rows of imported loans.
INSERT INTO main.loan_schedule (loan_id, period, due_date, principal_minor, interest_minor, balance_minor, paid_txn_id)
SELECT ml.new_id, s.period, s.due_date, s.principal_minor, s.interest_minor, s.balance_minor,
       (SELECT x.new_id FROM temp.map_txn AS x WHERE x.old_id = s.paid_txn_id)
FROM bk.loan_schedule AS s
JOIN temp.map_loan AS ml ON ml.old_id = s.loan_id;

-- 11. To-pay items; their sources become NULL when not imported.
INSERT INTO main.to_pay (id, book_id, month, name, amount_minor, due_date, source_kind, source_account_id,
                         source_loan_id, paid, paid_on, sort, created_at, updated_at, deleted_at)
SELECT 'top_' || lower(hex(randomblob(12))), mb.new_id, p.month, p.name, p.amount_minor, p.due_date, p.source_kind,
       (SELECT x.new_id FROM temp.map_account AS x WHERE x.old_id = p.source_account_id),
       (SELECT x.new_id FROM temp.map_loan AS x WHERE x.old_id = p.source_loan_id),
       p.paid, p.paid_on, p.sort, p.created_at, p.updated_at, p.deleted_at
FROM bk.to_pay AS p
JOIN temp.map_book AS mb ON mb.old_id = p.book_id;

-- 12. Budget changes of imported categories, deleted ones too; a budget belongs to its category's
-- book, so one whose category is not imported stays out.
INSERT INTO main.budget (id, book_id, category_id, month, amount_minor, created_at, updated_at, deleted_at)
SELECT 'bud_' || lower(hex(randomblob(12))), mb.new_id, mc.new_id, g.month, g.amount_minor,
       g.created_at, g.updated_at, g.deleted_at
FROM temp.bk_budget AS g
JOIN temp.map_book AS mb ON mb.old_id = g.book_id
JOIN temp.map_category AS mc ON mc.old_id = g.category_id;

-- 13. Rollover flags of imported categories.
INSERT INTO main.budget_rollover (category_id, book_id, rollover, created_at, updated_at)
SELECT mc.new_id, mb.new_id, r.rollover, r.created_at, r.updated_at
FROM temp.bk_budget_rollover AS r
JOIN temp.map_book AS mb ON mb.old_id = r.book_id
JOIN temp.map_category AS mc ON mc.old_id = r.category_id;

-- 14. Saved searches. A filter is the Transactions screen's address, which names its account and
-- category by identifier: those become the imported ones. The other filters are kept as written,
-- and a name that is not imported stays as it was (it matches nothing, as before).
WITH wrapped AS (
  SELECT s.*, '&' || ltrim(s.filter, '?') || '&' AS f
  FROM temp.bk_saved_search AS s
  JOIN temp.map_book AS mb ON mb.old_id = s.book_id
), tail AS (
  SELECT w.*,
         CASE WHEN instr(w.f, '&account=') > 0 THEN substr(w.f, instr(w.f, '&account=') + 9) END AS account_tail,
         CASE WHEN instr(w.f, '&category=') > 0 THEN substr(w.f, instr(w.f, '&category=') + 10) END AS category_tail
  FROM wrapped AS w
), named AS (
  SELECT t.*,
         substr(t.account_tail, 1, instr(t.account_tail, '&') - 1) AS account_old,
         substr(t.category_tail, 1, instr(t.category_tail, '&') - 1) AS category_old
  FROM tail AS t
), renamed AS (
  SELECT n.*,
         replace(replace(n.f,
                         '&account=' || coalesce(n.account_old, '') || '&',
                         '&account=' || coalesce(ma.new_id, n.account_old, '') || '&'),
                 '&category=' || coalesce(n.category_old, '') || '&',
                 '&category=' || coalesce(mc.new_id, n.category_old, '') || '&') AS f2
  FROM named AS n
  LEFT JOIN temp.map_account AS ma ON ma.old_id = n.account_old
  LEFT JOIN temp.map_category AS mc ON mc.old_id = n.category_old
)
INSERT INTO main.saved_search (id, book_id, name, filter, created_at, updated_at, deleted_at)
SELECT 'srch_' || lower(hex(randomblob(12))), mb.new_id, r.name,
       CASE WHEN r.account_old IS NULL AND r.category_old IS NULL THEN r.filter
            ELSE '?' || substr(r.f2, 2, length(r.f2) - 2) END,
       r.created_at, r.updated_at, r.deleted_at
FROM renamed AS r
JOIN temp.map_book AS mb ON mb.old_id = r.book_id;

-- 15. Units of imported transactions; a row whose transaction stays out stays out with it.
INSERT INTO main.holding_units (txn_id, book_id, units_e4, created_at, updated_at, deleted_at)
SELECT mt.new_id, mb.new_id, u.units_e4, u.created_at, u.updated_at, u.deleted_at
FROM temp.bk_holding_units AS u
JOIN temp.map_book AS mb ON mb.old_id = u.book_id
JOIN temp.map_txn AS mt ON mt.old_id = u.txn_id;

COMMIT;
