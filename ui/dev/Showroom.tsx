import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { getDb } from '../frame/db';
import { Button } from '../frame/elements/Button';
import { Card } from '../frame/elements/Card';
import { Chip } from '../frame/elements/Chip';
import { MoneyText } from '../frame/elements/MoneyText';
import { errorText } from '../frame/errors';
import { ScreenHeader } from '../frame/ScreenHeader';
import { activeBookStore } from '../frame/stores';
import { COLOUR_TOKENS, tokenRef } from '../frame/tokens';
import { createBook } from '../frame/tables/book';
import { resetAndSeed, wipeAll } from './seed';

const COUNTED = ['book', 'account', 'category', 'recurrence', 'loan', 'investment', 'transaction_'] as const;

interface RoundTrip {
  counts: Record<string, number>;
  books: Array<{ id: string; name: string; kind: string }>;
}

async function readRoundTrip(): Promise<RoundTrip> {
  const db = await getDb();
  const parts = COUNTED.map((t) => `(SELECT COUNT(*) FROM ${t} WHERE deleted_at IS NULL) AS "${t}"`);
  parts.push('(SELECT COUNT(*) FROM loan_schedule) AS "loan_schedule"');
  const [counts] = await db.select<Record<string, number>>(`SELECT ${parts.join(', ')}`);
  const books = await db.select<{ id: string; name: string; kind: string }>(
    'SELECT id, name, kind FROM book WHERE deleted_at IS NULL ORDER BY created_at DESC LIMIT 6',
  );
  return { counts: counts ?? {}, books };
}

type Status = { kind: 'idle' } | { kind: 'ok'; text: string } | { kind: 'error'; text: string };

function RoundTripCard() {
  const [data, setData] = useState<RoundTrip | null>(null);
  const [running, setRunning] = useState(false);
  const [status, setStatus] = useState<Status>({ kind: 'idle' });
  const [lastId, setLastId] = useState<string | null>(null);

  const refresh = useCallback(async () => setData(await readRoundTrip()), []);
  useEffect(() => {
    refresh().catch((e: unknown) => setStatus({ kind: 'error', text: errorText(e) }));
  }, [refresh]);

  const run = async (action: () => Promise<string>) => {
    setRunning(true);
    try {
      const done = await action();
      await refresh();
      setStatus({ kind: 'ok', text: done });
    } catch (e) {
      setStatus({ kind: 'error', text: errorText(e) });
    } finally {
      setRunning(false);
    }
  };

  const roundTrip = () =>
    run(async () => {
      const id = await createBook({
        name: `Personal · ${new Date().toLocaleTimeString()}`,
        kind: 'personal',
      });
      setLastId(id);
      return 'round-trip ok';
    });
  const wipe = () =>
    run(async () => {
      await wipeAll();
      activeBookStore.getState().setActiveBookId(null);
      return 'wiped';
    });
  const seed = () =>
    run(async () => {
      const { transactions, personalBookId } = await resetAndSeed();
      activeBookStore.getState().setActiveBookId(personalBookId);
      return `reset + seeded · ${transactions} transactions`;
    });

  const books = data?.books ?? [];
  return (
    <Card className="roundtrip" aria-label="Database round-trip">
      <div className="roundtrip-head">
        <h3 className="card-title">Database round-trip</h3>
        <Chip
          tone={status.kind === 'ok' ? 'positive' : status.kind === 'error' ? 'negative' : 'default'}
          role="status"
        >
          {status.kind === 'idle' ? 'idle' : status.kind === 'ok' ? `✓ ${status.text}` : '✗ error'}
        </Chip>
      </div>
      {status.kind === 'error' && (
        <div className="error-box" role="alert">
          {status.text}
        </div>
      )}
      <dl className="count-grid">
        {[...COUNTED, 'loan_schedule'].map((t) => (
          <div key={t} className="count-cell">
            <dt>{t}</dt>
            <dd className="num" data-table={t}>
              {data ? (data.counts[t] ?? 0) : '…'}
            </dd>
          </div>
        ))}
      </dl>
      {books.length >= 1 && books.length <= 5 && (
        <ul className="book-lines">
          {books.map((b) => (
            <li key={b.id}>
              <code>{b.id.slice(0, 18)}…</code> {b.name} <Chip>{b.kind}</Chip>
            </li>
          ))}
        </ul>
      )}
      <p className="note">
        last inserted id: <code>{lastId ?? '—'}</code>
      </p>
      <div className="button-row">
        <Button variant="primary" disabled={running} aria-busy={running} onClick={() => void roundTrip()}>
          {running ? 'Running…' : 'Test round-trip'}
        </Button>
        <Button disabled={running} onClick={() => void wipe()}>
          Reset (wipe)
        </Button>
        <Button variant="accent" disabled={running} onClick={() => void seed()}>
          Reset &amp; seed
        </Button>
      </div>
    </Card>
  );
}

const MONEY_SAMPLES = [0, 123456789, -450000, 99, 48750000, 1000000000];

function Section({ n, title, children }: { n: number; title: string; children: ReactNode }) {
  return (
    <section className="showroom-section">
      <h2 className="section-title">
        <span className="section-number">{n}</span> {title}
      </h2>
      {children}
    </section>
  );
}

export function Showroom() {
  return (
    <div className="showroom">
      <ScreenHeader eyebrow="Varnel · Design System" title="A calmer way to see where the money goes." />
      <Section n={1} title="Colours">
        <div className="swatch-grid">
          {COLOUR_TOKENS.map(([token, value]) => (
            <div key={token} className="swatch">
              <span className="swatch-chip" style={{ background: tokenRef(token) }} />
              <span className="swatch-name">{token}</span>
              <code className="swatch-value">{value}</code>
            </div>
          ))}
        </div>
      </Section>
      <Section n={2} title="Typography">
        <p className="type-display">Display · Where did the money go this month?</p>
        <p className="type-body">
          Body · Every transaction in this book, filtered by month, account or category.
        </p>
        <p className="type-mono">Mono · 2026-04-28 txn_01HZX4K9QJ ₹12,34,568.00</p>
      </Section>
      <Section n={3} title="Money">
        <table className="money-table">
          <thead>
            <tr>
              <th>paise</th>
              <th>0 decimals</th>
              <th>2 decimals</th>
              <th>compact</th>
            </tr>
          </thead>
          <tbody>
            {MONEY_SAMPLES.map((v) => (
              <tr key={v}>
                <td className="num">{v}</td>
                <td>
                  <MoneyText value={v} />
                </td>
                <td>
                  <MoneyText value={v} opts={{ dec: 2 }} />
                </td>
                <td>
                  <MoneyText value={v} opts={{ compact: true }} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </Section>
      <Section n={4} title="Buttons">
        <div className="button-row">
          <Button>Default</Button>
          <Button variant="primary">Primary</Button>
          <Button variant="accent">Accent</Button>
          <Button disabled>Disabled</Button>
          <Button variant="primary" disabled>
            Primary disabled
          </Button>
          <Button size="small">Small</Button>
        </div>
      </Section>
      <Section n={5} title="Chips">
        <div className="button-row">
          <Chip>default</Chip>
          <Chip tone="positive">positive</Chip>
          <Chip tone="negative">negative</Chip>
          <Chip tone="warn">warn</Chip>
        </div>
      </Section>
      <Section n={6} title="Cards">
        <div className="tile-grid">
          <Card className="tile tile-large">
            <div className="eyebrow">Saved this month</div>
            <MoneyText className="tile-value" value={4000000} />
            <Chip tone="positive">+12% vs last month</Chip>
          </Card>
          <Card className="tile">
            <div className="eyebrow">Income</div>
            <MoneyText className="tile-value" value={14500000} />
          </Card>
          <Card className="tile">
            <div className="eyebrow">Spending</div>
            <MoneyText className="tile-value" value={6830000} />
            <Chip tone="warn">3 bills due</Chip>
          </Card>
          <Card className="tile">
            <div className="eyebrow">EMIs due</div>
            <MoneyText className="tile-value" value={6467600} />
          </Card>
        </div>
      </Section>
      <Section n={7} title="Input">
        <div className="input-row">
          <label className="field">
            <span className="field-label">Amount</span>
            <input className="input" inputMode="decimal" placeholder="e.g. 2845.00" />
          </label>
          <label className="field">
            <span className="field-label">Account</span>
            <select className="select" defaultValue="">
              <option value="" disabled>
                Pick an account…
              </option>
              <option>Savings (bank)</option>
              <option>Cash (cash)</option>
            </select>
          </label>
          <label className="field">
            <span className="field-label">Disabled</span>
            <input className="input" disabled value="read only" readOnly />
          </label>
        </div>
      </Section>
      <Section n={8} title="Database round-trip">
        <RoundTripCard />
      </Section>
    </div>
  );
}
