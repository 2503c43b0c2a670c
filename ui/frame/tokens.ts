/** The named colours of the interface; tokens.css defines each as a CSS variable of the same name. */
export const COLOUR_TOKENS: ReadonlyArray<readonly [token: string, value: string]> = [
  ['bg', '#F4EFE5'],
  ['bg-2', '#EDE6D6'],
  ['surface', '#FBF8F1'],
  ['surface-2', '#FFFFFF'],
  ['line', '#E0D7C2'],
  ['line-soft', '#ECE4D1'],
  ['ink', '#181410'],
  ['ink-2', '#4A4036'],
  ['ink-3', '#7B6F5E'],
  ['ink-4', '#A89B85'],
  ['accent', '#1F5F4A'],
  ['accent-ink', '#FBF8F1'],
  ['accent-soft', '#DDE9DF'],
  ['positive', '#2D7A4A'],
  ['negative', '#B84A2C'],
  ['warn', '#C8842F'],
  ['info', '#2F5B8C'],
  ['cat-rent', '#4A6FA5'],
  ['cat-food', '#C8842F'],
  ['cat-transit', '#7C5BA8'],
  ['cat-utils', '#3E8C7A'],
  ['cat-fun', '#B84A2C'],
  ['cat-other', '#7B6F5E'],
  ['cat-rd', '#A85C76'],
];

/** How a category stores its colour: a reference to a token. */
export const tokenRef = (token: string) => `var(--${token})`;
