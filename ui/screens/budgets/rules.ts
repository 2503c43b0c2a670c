// What the "Set a budget" form accepts, each refusal in the words the form shows.
import type { Category } from '../../frame/tables/category';
import { fmtINR, readAmount, type Read } from '../../frame/money';
import { monthLabel } from '../../frame/dates';

/** Typed rupees as a budget: 0 and up, in paise. */
export function readBudgetAmount(text: string): Read<number> {
  const refusal = `Couldn't parse budget "${text}"`;
  // Digits, a sign, ".", ",", "₹" and blanks only: "1e5" is no way to write a budget.
  if (/[^\d.,₹\s+-]/.test(text)) return { ok: false, reason: refusal };
  const read = readAmount(text, { blank: 'Enter a budget amount.', sign: 'any', refusal });
  if (read.ok && read.value < 0) return { ok: false, reason: "A budget can't be negative." };
  return read;
}

const MONTH = /^(\d{4})-(0[1-9]|1[0-2])$/;

/** "YYYY-MM" as the form's month field gives it. */
export function readFromMonth(text: string): Read<string> {
  return MONTH.test(text.trim())
    ? { ok: true, value: text.trim() }
    : { ok: false, reason: 'Pick the month the budget starts from.' };
}

/** Why a category cannot take a budget, or null when it can. */
export function budgetRefusal(category: Category | undefined): string | null {
  if (!category || category.deletedAt !== null) return 'That category was deleted. Pick another one.';
  if (category.kind === 'income') return `${category.name} is an income category. Budgets are for spending.`;
  if (category.kind !== 'expense')
    return `${category.name} is not an expense category. Budgets are for spending.`;
  return null;
}

/** "April 2025" from "2025-04". */
export function monthKeyLabel(key: string): string {
  return monthLabel(Number(key.slice(0, 4)), Number(key.slice(5, 7)));
}

/** A budget figure: whole rupees, or rupees and paise where whole rupees would misstate it. */
export function budgetMoney(minor: number): string {
  return fmtINR(minor, budgetMoneyOpts(minor));
}

export function budgetMoneyOpts(minor: number): { dec: number } {
  return { dec: minor % 100 === 0 ? 0 : 2 };
}
