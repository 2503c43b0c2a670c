import { useState } from 'react';
import { shortDate } from '../../frame/dates';
import { Chip, MoneyText } from '../../frame/elements';
import { pageOf, Pager } from '../../frame/paging';
import type { ScheduleRow } from '../../frame/loanSchedule';
import { periodStatus, SCHEDULE_PAGE_SIZE } from './rules';

const STATUS_TONE = { paid: 'positive', final: 'warn', upcoming: 'default' } as const;

/** The schedule a page of twelve periods at a time, each marked paid, final or upcoming. */
export function ScheduleTable({ rows, paidCount }: { rows: ReadonlyArray<ScheduleRow>; paidCount: number }) {
  const [page, setPage] = useState(1);
  const n = rows.length;
  const { shown, current, pages, first } = pageOf(rows, page, SCHEDULE_PAGE_SIZE);
  return (
    <section className="card schedule-card" aria-labelledby="loan-schedule-title">
      <h2 className="card-title" id="loan-schedule-title">
        Schedule · period {first + 1}–{first + shown.length} of {n}
      </h2>
      <div className="table-wrap">
        <table className="schedule-table">
          <thead>
            <tr>
              <th className="num">#</th>
              <th>Due</th>
              <th className="amount">Principal</th>
              <th className="amount">Interest</th>
              <th className="amount">Balance after</th>
              <th>Status</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((row) => {
              const status = periodStatus(row, paidCount);
              return (
                <tr key={row.period} className={status === 'paid' ? 'schedule-past' : undefined}>
                  <td className="num">{row.period}</td>
                  <td className="num">{shortDate(row.dueDate)}</td>
                  <td className="amount">
                    <MoneyText value={row.principalPaidMinor} />
                  </td>
                  <td className="amount">
                    <MoneyText value={row.interestPaidMinor} />
                  </td>
                  <td className="amount">
                    <MoneyText value={row.balanceAfterMinor} />
                  </td>
                  <td>
                    <Chip tone={STATUS_TONE[status]}>{status}</Chip>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <Pager label="Schedule pages" current={current} pages={pages} onPage={setPage} />
    </section>
  );
}
