// The capital gains of a book's holdings (or one holding's) for a financial year: each sale with
// the lots it used, totals per class, the withdrawals without units apart, and the holding
// periods used, which the user can change. Drawn by the reports and by a holding's page.
import { useId, useState } from 'react';
import {
  GAIN_CLASS_LABELS,
  gainsByYear,
  gainsCsvRows,
  termText,
  unitsText,
  type GainsHolding,
  type UnitMove,
} from './capitalGains';
import { tableToCsv } from './csv';
import { shortDate } from './dates';
import { saveCsvFile } from './dialogs';
import { Button, MoneyText, SelectField } from './elements';
import { useExclusiveAction } from './hooks';
import { fmtINR } from './money';
import { gainThresholdsStore } from './stores';
import './gains.css';

const KIND_NAMES: ReadonlyArray<[kind: string, label: string]> = [
  ['equity_mf', 'Equity MF'],
  ['index', 'Index'],
  ['gold', 'Gold'],
  ['other', 'Other'],
  ['crypto', 'Crypto'],
  ['debt', 'Debt / FD'],
  ['fd', 'Fixed deposit'],
  ['rd', 'Recurring deposit'],
];

const signed = (minor: number) => (minor < 0 ? `\u2212${fmtINR(-minor)}` : fmtINR(minor));

function Thresholds() {
  const thresholds = gainThresholdsStore((s) => s.thresholds);
  const setThreshold = gainThresholdsStore((s) => s.setThreshold);
  const reset = gainThresholdsStore((s) => s.reset);
  const base = useId();
  return (
    <details className="gains-thresholds">
      <summary>Holding periods for long term</summary>
      <p className="list-note">
        A lot held longer than its months is long term; “always short” counts every gain short term.
      </p>
      <div className="gains-threshold-fields">
        {KIND_NAMES.map(([kind, label]) => {
          const value = thresholds[kind] ?? null;
          return (
            <SelectField
              key={kind}
              label={label}
              id={`${base}-${kind}`}
              value={value === null ? 'short' : String(value)}
              onChange={(e) => setThreshold(kind, e.target.value === 'short' ? null : Number(e.target.value))}
            >
              <option value="short">Always short</option>
              {[12, 24, 36].map((m) => (
                <option key={m} value={m}>
                  {m} months
                </option>
              ))}
              {value !== null && ![12, 24, 36].includes(value) && (
                <option value={value}>{value} months</option>
              )}
            </SelectField>
          );
        })}
      </div>
      <Button size="small" onClick={reset}>
        Restore the defaults
      </Button>
    </details>
  );
}

export function CapitalGainsView({
  holdings,
  moves,
  fileName,
  headingLevel = 2,
  showHolding = holdings.length > 1,
}: {
  holdings: readonly GainsHolding[];
  moves: ReadonlyArray<UnitMove & { investmentId: string }>;
  /** The CSV's name before its year: "varnel-capital-gains". */
  fileName: string;
  headingLevel?: 2 | 3;
  /** A column naming each sale's holding. */
  showHolding?: boolean;
}) {
  const thresholds = gainThresholdsStore((s) => s.thresholds);
  const years = gainsByYear(holdings, moves, thresholds);
  const [chosen, setChosen] = useState<string | null>(null);
  const year = years.find((y) => y.fy === chosen) ?? years[0];
  const ids = { title: useId(), fy: useId(), totals: useId(), sales: useId() };
  const exporting = useExclusiveAction();
  const Heading = `h${headingLevel}` as const;

  const exportCsv = () =>
    exporting.run(async () => {
      if (!year) return;
      const { header, rows } = gainsCsvRows(year);
      await saveCsvFile(`${fileName}-fy-${year.fy}.csv`, tableToCsv(header, rows));
    }, 'export');

  return (
    <section className="gains" aria-labelledby={ids.title}>
      <div className="gains-head">
        <Heading className="card-title" id={ids.title}>
          Capital gains
        </Heading>
        {year && (
          <>
            <SelectField
              label="Financial year"
              id={ids.fy}
              value={year.fy}
              onChange={(e) => setChosen(e.target.value)}
            >
              {years.map((y) => (
                <option key={y.fy} value={y.fy}>
                  FY {y.fy}
                </option>
              ))}
            </SelectField>
            <Button
              size="small"
              aria-label={`Export CSV of capital gains, FY ${year.fy}`}
              disabled={exporting.busy}
              onClick={() => void exportCsv()}
            >
              Export CSV
            </Button>
          </>
        )}
      </div>
      {exporting.error && (
        <p className="error-box" role="alert">
          {exporting.error}
        </p>
      )}
      <p className="list-note">
        Short and long term follow the holding periods below. These are defaults: check them against the rules
        of the year before you rely on the split. No tax is worked out here.
      </p>
      <Thresholds />
      {!year ? (
        <p className="list-note">No withdrawals from a holding yet: gains show once one is logged.</p>
      ) : (
        <>
          {year.totals.length > 0 && (
            <div className="gains-table-wrap">
              <table className="gains-table" aria-labelledby={ids.totals}>
                <caption id={ids.totals}>Totals for FY {year.fy}</caption>
                <thead>
                  <tr>
                    <th scope="col">Class</th>
                    <th scope="col" className="amount">
                      Short term
                    </th>
                    <th scope="col" className="amount">
                      Long term
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {year.totals.map((t) => (
                    <tr key={t.gainClass}>
                      <th scope="row">{GAIN_CLASS_LABELS[t.gainClass]}</th>
                      <td className="amount money">{signed(t.shortMinor)}</td>
                      <td className="amount money">{signed(t.longMinor)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          {year.refused.map((r) => (
            <p key={r.txnId} className="error-box">
              {`${r.holdingName}, ${shortDate(r.date)}: a sale of ${unitsText(r.unitsE4)} units left out — ${r.message}.`}
            </p>
          ))}
          {year.unrecorded.length > 0 && (
            <p className="list-note">
              {year.unrecorded.length === 1
                ? 'One withdrawal has no units recorded: it is listed below and left out of the totals.'
                : `${year.unrecorded.length} withdrawals have no units recorded: they are listed below and left out of the totals.`}
            </p>
          )}
          <div className="gains-table-wrap">
            <table className="gains-table" aria-labelledby={ids.sales}>
              <caption id={ids.sales}>Sales in FY {year.fy}</caption>
              <thead>
                <tr>
                  <th scope="col">Date</th>
                  {showHolding && <th scope="col">Holding</th>}
                  <th scope="col" className="amount">
                    Units
                  </th>
                  <th scope="col" className="amount">
                    Proceeds
                  </th>
                  <th scope="col" className="amount">
                    Cost
                  </th>
                  <th scope="col" className="amount">
                    Gain
                  </th>
                  <th scope="col">Term</th>
                  <th scope="col">Lots used</th>
                </tr>
              </thead>
              <tbody>
                {year.sales.map((sale) => (
                  <tr key={sale.txnId}>
                    <td className="num">{shortDate(sale.date)}</td>
                    {showHolding && <td>{sale.holdingName}</td>}
                    <td className="amount num">{unitsText(sale.unitsE4)}</td>
                    <td className="amount">
                      <MoneyText value={sale.proceedsMinor} />
                    </td>
                    <td className="amount">
                      <MoneyText value={sale.costMinor} />
                    </td>
                    <td className={`amount money amount-${sale.gainMinor >= 0 ? 'positive' : 'negative'}`}>
                      {signed(sale.gainMinor)}
                    </td>
                    <td>{termText(sale)}</td>
                    <td>
                      <ul className="gains-lots">
                        {sale.lots.map((lot, i) => (
                          <li key={i}>
                            {`${unitsText(lot.unitsE4)} of ${shortDate(lot.lotDate)}: cost ${fmtINR(lot.costMinor)}, gain ${signed(lot.gainMinor)}, ${lot.term} term`}
                          </li>
                        ))}
                      </ul>
                    </td>
                  </tr>
                ))}
                {year.unrecorded.map((u) => (
                  <tr key={u.txnId}>
                    <td className="num">{shortDate(u.date)}</td>
                    {showHolding && <td>{u.holdingName}</td>}
                    <td className="amount">—</td>
                    <td className="amount">
                      <MoneyText value={u.proceedsMinor} />
                    </td>
                    <td className="amount">—</td>
                    <td className="amount">—</td>
                    <td colSpan={2}>units not recorded</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </>
      )}
    </section>
  );
}
