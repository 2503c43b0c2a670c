import { useEffect, useId, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import { BrandMark } from './BrandMark';
import { bookListVersionStore, repairActiveBook } from './books';
import { listBooks, type Book } from './tables/book';
import { useEscapeKey } from './elements/useEscapeKey';
import { useKeyedLoad } from './hooks/useKeyedLoad';
import { isCurrentPath } from './routes';
import { activeBookStore, useActiveBookId } from './stores';

export const NAV_LINKS: ReadonlyArray<{ label: string; to: string }> = [
  { label: 'Overview', to: '/overview' },
  { label: 'Transactions', to: '/transactions' },
  { label: 'Loans', to: '/loans' },
  { label: 'Investments', to: '/investments' },
  { label: 'Borrow/Lending', to: '/lending' },
  { label: 'To Pay', to: '/topay' },
  { label: 'Budgets', to: '/budgets' },
  { label: 'Recurring', to: '/recurring' },
  { label: 'Reports', to: '/reports' },
];

function BookSwitcher() {
  const { pathname } = useLocation();
  const activeBookId = useActiveBookId();
  const listVersion = bookListVersionStore((s) => s.version);
  const load = useKeyedLoad(listBooks, [pathname, activeBookId, listVersion], {
    onLoaded: (list) => {
      const { activeBookId: current, setActiveBookId } = activeBookStore.getState();
      const repaired = repairActiveBook(current, list);
      if (repaired !== current) setActiveBookId(repaired);
    },
  });
  // An unreadable list shows as empty; the active book is not changed on its account.
  const books: Book[] | null = load.error ? [] : load.data;

  // Until the first answer, keep the slot's size so the bar does not jump.
  if (books === null) return <div className="book-switcher book-switcher-pending" aria-hidden="true" />;
  if (books.length === 0) return <span className="book-switcher book-switcher-empty">No books</span>;
  const known = activeBookId !== null && books.some((b) => b.id === activeBookId);
  return (
    <select
      className="select book-switcher"
      aria-label="Active book"
      value={known ? activeBookId : ''}
      onChange={(e) => activeBookStore.getState().setActiveBookId(e.target.value || null)}
    >
      {!known && (
        <option value="" disabled>
          Pick a book…
        </option>
      )}
      {books.map((b) => (
        <option key={b.id} value={b.id}>
          {b.name}
        </option>
      ))}
    </select>
  );
}

const MENU_ITEMS: ReadonlyArray<{ label: string; to: string } | 'separator'> = [
  { label: 'Books', to: '/settings/books' },
  { label: 'Accounts', to: '/settings/accounts' },
  'separator',
  { label: 'Settings', to: '/settings' },
];

function AccountMenu() {
  const [open, setOpen] = useState(false);
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const wrapper = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const menuId = useId();

  // Closing from inside the menu hands the keyboard back to its button.
  useEscapeKey(() => {
    if (wrapper.current?.contains(document.activeElement)) button.current?.focus();
    setOpen(false);
  }, open);

  // Up and down move between the items, wrapping at the ends.
  const moveFocus = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    const items = Array.from(e.currentTarget.querySelectorAll<HTMLElement>('[role="menuitem"]'));
    const at = items.indexOf(document.activeElement as HTMLElement);
    const step = e.key === 'ArrowDown' ? 1 : -1;
    items[(at + step + items.length) % items.length]?.focus();
    e.preventDefault();
  };
  useEffect(() => setOpen(false), [pathname]);
  // Opening hands the keyboard to the first item.
  useEffect(() => {
    if (open) menu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, [open]);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!wrapper.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  return (
    <div className="account-menu" ref={wrapper}>
      <button
        ref={button}
        type="button"
        className="avatar-button"
        aria-label="Account menu"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        {/* Drawn letters, so the button's name stays "Account menu" alone. */}
        <span className="avatar" data-initials="ME" aria-hidden="true" />
        <svg className="chevron" width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
          <path d="M2 3.5 5 6.5 8 3.5" fill="none" stroke="currentColor" strokeWidth="1.5" />
        </svg>
      </button>
      {open && (
        <div className="menu card" role="menu" id={menuId} ref={menu} onKeyDown={moveFocus}>
          {MENU_ITEMS.map((item, i) =>
            item === 'separator' ? (
              <div key={`sep-${i}`} className="menu-separator" role="separator" />
            ) : (
              <button
                key={item.to}
                type="button"
                role="menuitem"
                className="menu-item"
                onClick={() => {
                  setOpen(false);
                  navigate(item.to);
                }}
              >
                {item.label}
              </button>
            ),
          )}
        </div>
      )}
    </div>
  );
}

export function TopBar() {
  const { pathname } = useLocation();
  return (
    <header className="topbar">
      <Link to="/overview" className="brand">
        <BrandMark />
        <span className="brand-name">Varnel</span>
      </Link>
      <nav className="nav" aria-label="Main">
        {NAV_LINKS.map((link) => {
          const current = isCurrentPath(pathname, link.to);
          return (
            <Link
              key={link.to}
              to={link.to}
              className={`nav-link${current ? ' nav-link-current' : ''}`}
              aria-current={current ? 'page' : undefined}
            >
              {link.label}
            </Link>
          );
        })}
      </nav>
      <div className="topbar-right">
        <BookSwitcher />
        <AccountMenu />
      </div>
    </header>
  );
}
