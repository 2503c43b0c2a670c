// Each report table as a CSV file: the rows as the screen shows them, amounts in rupees with two
// decimals, and a name that says which table and which dates.
import { inrText, tableToCsv, type CsvExport } from '../../frame/csv';
import type { DateRange } from '../../frame/periods';
import type { CategoryReport, MonthLine, TagReport } from './model';
import type { NetWorthPoint } from './netWorth';

const fileName = (what: string, range: DateRange) => `varnel-${what}-${range.from}-to-${range.to}.csv`;

/** Top-level lines, each followed by its child categories (named with their parent). */
export function categoryCsv(
  report: CategoryReport,
  what: 'spending' | 'income',
  range: DateRange,
): CsvExport {
  const rows: Array<Array<string | number>> = [];
  for (const group of report.groups) {
    rows.push([group.name, '', inrText(group.totalMinor), group.share, group.count]);
    for (const child of group.children)
      rows.push([group.name, child.name, inrText(child.totalMinor), child.share, child.count]);
  }
  rows.push(['Total', '', inrText(report.totalMinor), report.totalMinor > 0 ? 100 : 0, report.count]);
  return {
    fileName: fileName(`${what}-by-category`, range),
    text: tableToCsv(['category', 'child_category', 'amount_inr', 'share_percent', 'transactions'], rows),
  };
}

export function monthCsv(lines: readonly MonthLine[], total: MonthLine, range: DateRange): CsvExport {
  const row = (label: string, m: MonthLine) => [
    label,
    inrText(m.incomeMinor),
    inrText(m.expenseMinor),
    inrText(m.investmentOutMinor),
    inrText(m.investmentInMinor),
    inrText(m.netMinor),
    m.savingsRate === '—' ? '' : m.savingsRate.replace('%', '').replace('\u2212', '-'),
  ];
  return {
    fileName: fileName('by-month', range),
    text: tableToCsv(
      [
        'month',
        'income_inr',
        'spending_inr',
        'invested_inr',
        'withdrawn_inr',
        'net_saved_inr',
        'savings_rate_percent',
      ],
      [...lines.map((m) => row(m.yearMonth, m)), row('Total', total)],
    ),
  };
}

export function tagCsv(report: TagReport, range: DateRange): CsvExport {
  return {
    fileName: fileName('spending-by-tag', range),
    text: tableToCsv(
      ['tag', 'amount_inr', 'transactions'],
      [
        ...report.lines.map((l) => [l.tag, inrText(l.totalMinor), l.count]),
        ['(no tag)', inrText(report.untagged.totalMinor), report.untagged.count],
      ],
    ),
  };
}

export function netWorthCsv(points: readonly NetWorthPoint[]): CsvExport {
  const range = { from: points[0]?.date ?? '', to: points.at(-1)?.date ?? '' };
  return {
    fileName: fileName('net-worth', range),
    text: tableToCsv(
      [
        'month_end',
        'accounts_inr',
        'investments_inr',
        'lent_inr',
        'loans_inr',
        'borrowed_inr',
        'assets_inr',
        'liabilities_inr',
        'net_worth_inr',
      ],
      points.map((p) => [
        p.date,
        inrText(p.accountsMinor),
        inrText(p.investmentsMinor),
        inrText(p.lentMinor),
        inrText(p.loansMinor),
        inrText(p.borrowedMinor),
        inrText(p.assetsMinor),
        inrText(p.liabilitiesMinor),
        inrText(p.netWorthMinor),
      ]),
    ),
  };
}
