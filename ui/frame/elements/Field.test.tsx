import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { Field, InputField, SelectField } from './Field';

// The field family must draw exactly the markup the forms wrote by hand, so labels stay the
// controls' accessible names and the look does not move.
describe('Field elements', () => {
  it.each([
    [
      'a plain input',
      <InputField label="Name" id="n" maxLength={64} readOnly value="" />,
      '<div class="field"><label class="field-label" for="n">Name</label><input id="n" class="input" maxLength="64" readOnly="" value=""/></div>',
    ],
    [
      'a numeric input in a wider box',
      <InputField label="Amount ₹" id="a" fieldClassName="field-grow" className="num" inputMode="decimal" />,
      '<div class="field field-grow"><label class="field-label" for="a">Amount ₹</label><input id="a" class="input num" inputMode="decimal"/></div>',
    ],
    [
      'a select with its options',
      <SelectField label="Type" id="t" defaultValue="b">
        <option value="a">A</option>
        <option value="b">B</option>
      </SelectField>,
      '<div class="field"><label class="field-label" for="t">Type</label><select id="t" class="select"><option value="a">A</option><option value="b" selected="">B</option></select></div>',
    ],
    [
      'any control under a label',
      <Field label="Kind" id="k" className="edit-wide">
        <output id="k">x</output>
      </Field>,
      '<div class="field edit-wide"><label class="field-label" for="k">Kind</label><output id="k">x</output></div>',
    ],
  ])('%s', (_name, element, markup) => {
    expect(renderToStaticMarkup(element)).toBe(markup);
  });
});
