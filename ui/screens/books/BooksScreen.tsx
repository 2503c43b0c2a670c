import { ScreenHeader } from '../../frame/ScreenHeader';

export function BooksScreen() {
  return <ScreenHeader eyebrow="Settings · Books" title="Books" />;
}
