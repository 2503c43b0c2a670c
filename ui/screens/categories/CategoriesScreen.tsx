import { ScreenHeader } from '../../frame/ScreenHeader';

export function CategoriesScreen() {
  return <ScreenHeader eyebrow="Settings · Categories" title="Categories" />;
}
