import { useState } from 'react';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { currentMonth, localToday, type Month } from '../../frame/dates';
import { financialYearStart } from '../../frame/periods';
import { MonthBudgets } from './MonthBudgets';
import { YearBudgets } from './YearBudgets';
import '../../frame/lists.css';
import './budgets.css';

function BudgetsForBook({ bookId }: { bookId: string }) {
  const [view, setView] = useState<'month' | 'year'>('month');
  const [shown, setShown] = useState<Month>(currentMonth);
  const [startYear, setStartYear] = useState(() => financialYearStart(localToday()));
  const monthYmd = `${shown.year}-${String(shown.month).padStart(2, '0')}-01`;

  if (view === 'year') {
    return (
      <YearBudgets
        bookId={bookId}
        startYear={startYear}
        thisYear={financialYearStart(localToday())}
        onShow={setStartYear}
        onMonth={() => setView('month')}
      />
    );
  }
  return (
    <MonthBudgets
      bookId={bookId}
      shown={shown}
      onShow={setShown}
      onYear={() => {
        setStartYear(financialYearStart(monthYmd));
        setView('year');
      }}
    />
  );
}

export function BudgetsScreen() {
  return (
    <ActiveBookGate eyebrow="Varnel · Budgets" title="Budgets" ownHeader>
      {(bookId) => <BudgetsForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
