import { Button } from '../elements';
import './pager.css';

/** Previous and next buttons around "page {current} of {pages}"; nothing when one page holds all. */
export function Pager({
  label,
  current,
  pages,
  onPage,
}: {
  label: string;
  current: number;
  pages: number;
  onPage(page: number): void;
}) {
  if (pages <= 1) return null;
  return (
    <nav className="pager" aria-label={label}>
      <Button size="small" disabled={current <= 1} onClick={() => onPage(current - 1)}>
        ← Prev
      </Button>
      <span className="pager-text">
        page {current} of {pages}
      </span>
      <Button size="small" disabled={current >= pages} onClick={() => onPage(current + 1)}>
        Next →
      </Button>
    </nav>
  );
}
