import { describe, expect, it } from 'vitest';
import { parseAmount, parseDebitCredit } from './parseAmount';

describe('parseAmount', () => {
  it.each<[string, string, number, 'out' | 'in' | null]>([
    ['plain', '250', 25000, null],
    ['Indian grouping', '1,23,456.78', 12345678, null],
    ['western grouping', '1,234,567.5', 123456750, null],
    ['a rupee sign', '₹ 1,250.00', 125000, null],
    ['Rs.', 'Rs. 99.9', 9990, null],
    ['INR', 'INR 10', 1000, null],
    ['parentheses for a debit', '(1,234.00)', 123400, 'out'],
    ['a leading minus', '-1,250.50', 125050, 'out'],
    ['a minus after the sign', '₹-40', 4000, 'out'],
    ['a minus before the sign', '-₹40', 4000, 'out'],
    ['a trailing minus', '40.00-', 4000, 'out'],
    ['a trailing Dr', '1,234.00 Dr', 123400, 'out'],
    ['a trailing CR.', '1,234.00 CR.', 123400, 'in'],
    ['Dr without a space', '500Dr', 50000, 'out'],
    ['a leading plus', '+5', 500, null],
    ['a bare fraction', '.5', 50, null],
  ])('reads %s', (_name, text, minor, direction) => {
    expect(parseAmount(text)).toEqual({ ok: true, minor, direction });
  });

  it.each<[string, string, string]>([
    ['empty', '  ', 'amount missing'],
    ['zero', '0.00', 'amount is zero'],
    ['below a paisa', '0.001', 'amount is zero'],
    ['letters', '12abc', 'bad amount "12abc"'],
    ['broken grouping', '12,34', 'bad amount "12,34"'],
    ['two points', '1.2.3', 'bad amount "1.2.3"'],
    ['parentheses and Dr', '(5) Dr', 'bad amount "(5) Dr"'],
    ['minus and Cr', '-5 Cr', 'bad amount "-5 Cr"'],
    ['only a sign', '₹', 'bad amount "₹"'],
    ['an exponent', '1e3', 'bad amount "1e3"'],
  ])('refuses %s', (_name, text, reason) => {
    expect(parseAmount(text)).toEqual({ ok: false, reason });
  });
});

describe('parseDebitCredit', () => {
  it.each<[string, string, string, number, 'out' | 'in']>([
    ['a debit with an empty credit', '1,200.00', '', 120000, 'out'],
    ['an empty debit with a credit', '', '50,000.00', 5000000, 'in'],
    ['a zero debit with a credit', '0.00', '75', 7500, 'in'],
    ['a dash for the empty side', '-', '75', 7500, 'in'],
  ])('reads %s', (_name, debit, credit, minor, direction) => {
    expect(parseDebitCredit(debit, credit)).toEqual({ ok: true, minor, direction });
  });

  it.each<[string, string, string, string]>([
    ['both empty', '', ' ', 'amount missing'],
    ['both filled', '10', '20', 'both debit "10" and credit "20"'],
    ['a bad debit', 'ten', '', 'bad amount "ten"'],
  ])('refuses %s', (_name, debit, credit, reason) => {
    expect(parseDebitCredit(debit, credit)).toEqual({ ok: false, reason });
  });
});
