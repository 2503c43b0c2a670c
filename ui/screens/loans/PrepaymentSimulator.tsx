import { useId, useState } from 'react';
import { Button, InputField, MoneyText, SelectField } from '../../frame/elements';
import { useExclusiveAction } from '../../frame/hooks';
import { amountTyping, digitsTyping } from '../../frame/money';
import type { Loan } from '../../frame/tables/loan';
import { simulatePrepayment, type PrepaymentResult, type PrepaymentStrategy } from './engine';
import { readPrepayment } from './rules';

export interface PrepaymentSimulatorProps {
  loan: Loan;
  /** Rows of the loan's schedule. */
  n: number;
  paidCount: number;
}

/** Tries one extra payment at a period: how much sooner the loan ends, or how much lower the EMI. */
export function PrepaymentSimulator({ loan, n, paidCount }: PrepaymentSimulatorProps) {
  const [extra, setExtra] = useState('');
  const [period, setPeriod] = useState(() => String(Math.min(paidCount + 1, n)));
  const [strategy, setStrategy] = useState<PrepaymentStrategy>('reduceTenure');
  const [result, setResult] = useState<PrepaymentResult | null>(null);
  const simulation = useExclusiveAction();
  const ids = { extra: useId(), period: useId(), strategy: useId() };

  const simulate = () => {
    simulation.setError('');
    setResult(null);
    const read = readPrepayment(extra, period, n);
    if (!read.ok) {
      simulation.setError(read.reason);
      return;
    }
    const ask = read.value;
    void simulation.run(async () => {
      setResult(await simulatePrepayment(loan, ask.extraMinor, ask.atPeriod, strategy));
    }, 'simulate');
  };

  const monthsSaved = result ? result.originalTenureMonths - result.newTenureMonths : 0;
  return (
    <section className="card simulator-card" aria-labelledby="loan-simulator-title">
      <h2 className="card-title" id="loan-simulator-title">
        Prepayment simulator
      </h2>
      <form
        className="add-form"
        onSubmit={(e) => {
          e.preventDefault();
          simulate();
        }}
      >
        <InputField
          label="Extra payment"
          id={ids.extra}
          className="num"
          inputMode="decimal"
          placeholder="e.g. 100000"
          value={extra}
          onChange={(e) => setExtra(amountTyping(e.target.value))}
        />
        <InputField
          label="Apply at period"
          id={ids.period}
          fieldClassName="field-short"
          className="num"
          inputMode="numeric"
          placeholder={`1–${n}`}
          value={period}
          onChange={(e) => setPeriod(digitsTyping(e.target.value))}
        />
        <SelectField
          label="Strategy"
          id={ids.strategy}
          value={strategy}
          onChange={(e) => setStrategy(e.target.value as PrepaymentStrategy)}
        >
          <option value="reduceTenure">Reduce tenure</option>
          <option value="reduceEmi">Reduce EMI</option>
        </SelectField>
        <Button
          variant="accent"
          type="submit"
          disabled={simulation.busy || extra.trim() === ''}
          aria-busy={simulation.busy}
        >
          {simulation.busy ? 'Simulating…' : 'Simulate'}
        </Button>
      </form>
      {simulation.error && (
        <div className="error-box" role="alert">
          {simulation.error}
        </div>
      )}
      {result && (
        <div className="sim-result" aria-live="polite">
          <h3 className="sim-result-title">Result</h3>
          <dl className="facts">
            <div>
              <dt>Tenure</dt>
              <dd className="num" data-testid="sim-tenure">
                {result.originalTenureMonths} mo → {result.newTenureMonths} mo
                {monthsSaved > 0 && ` (${monthsSaved} saved)`}
              </dd>
            </div>
            <div>
              <dt>Payoff date</dt>
              <dd className="num" data-testid="sim-payoff">
                {result.originalPayoffDate} → {result.newPayoffDate}
              </dd>
            </div>
            {strategy === 'reduceEmi' && (
              <div>
                <dt>EMI</dt>
                <dd data-testid="sim-emi">
                  <MoneyText value={loan.emiMinor} /> → <MoneyText value={result.newEmiMinor} />
                </dd>
              </div>
            )}
            <div className="sim-saved">
              <dt>Interest saved</dt>
              <dd data-testid="sim-saved">
                <strong>
                  <MoneyText value={result.originalTotalInterestMinor - result.newTotalInterestMinor} />
                </strong>
              </dd>
            </div>
          </dl>
        </div>
      )}
    </section>
  );
}
