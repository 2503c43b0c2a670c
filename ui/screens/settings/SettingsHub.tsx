import { useState } from 'react';
import { Link } from 'react-router';
import { invokeCommand } from '../../frame/commands';
import { DISPLAY_SIZES, chooseDisplaySize, readDisplaySize, type DisplaySize } from '../../frame/displaySize';
import { Button } from '../../frame/elements/Button';
import { Card } from '../../frame/elements/Card';
import { useExclusiveAction } from '../../frame/hooks/useExclusiveAction';
import { useKeyedLoad } from '../../frame/hooks/useKeyedLoad';
import { ScreenHeader } from '../../frame/ScreenHeader';
import { readDbStatus } from '../../frame/storageStatus';
import { AppUpdatesCard } from './AppUpdatesCard';
import './settings.css';

function AppearanceCard() {
  const [size, setSize] = useState<DisplaySize>(readDisplaySize);
  return (
    <Card className="settings-card settings-wide">
      <h2 className="card-title">Appearance</h2>
      <p className="note">
        Display size scales the whole app bigger or smaller. Use a larger size if the text is hard to read.
      </p>
      <div className="button-row" role="group" aria-label="Display size">
        {DISPLAY_SIZES.map((s) => (
          <Button
            key={s.value}
            variant={s.value === size ? 'primary' : 'default'}
            aria-pressed={s.value === size}
            onClick={() => {
              chooseDisplaySize(s.value);
              setSize(s.value);
            }}
          >
            {s.label}
          </Button>
        ))}
      </div>
    </Card>
  );
}

function LinkCard({
  title,
  links,
}: {
  title: string;
  links: ReadonlyArray<[label: string, note: string, to: string]>;
}) {
  return (
    <Card className="settings-card">
      <h2 className="card-title">{title}</h2>
      <ul className="link-list">
        {links.map(([label, note, to]) => (
          <li key={to}>
            <Link to={to} className="link-row">
              <span className="link-row-label">{label}</span>
              <span className="link-row-note">{note}</span>
              <span className="link-row-arrow" aria-hidden="true">
                ›
              </span>
            </Link>
          </li>
        ))}
      </ul>
    </Card>
  );
}

function PortableCard() {
  // An unreadable status hides the card; a failed re-read after forgetting keeps the last one.
  const { data: status, reload } = useKeyedLoad(readDbStatus, []);
  const forgetting = useExclusiveAction();

  if (status?.mode !== 'portable') return null;

  // On failure the card keeps its note and the button becomes usable again.
  const forget = () =>
    forgetting.run(async () => {
      await invokeCommand('db_forget_on_this_machine');
      await reload(true);
    });

  return (
    <Card className="settings-card settings-wide">
      <h2 className="card-title">Portable · This computer</h2>
      {status.remembered ? (
        <>
          <p className="note">
            This computer remembers your master passphrase, so Varnel opens without it. Forget it if this
            machine is shared, or before you give it away. Your data and passphrase are unaffected.
          </p>
          <div className="button-row">
            <Button disabled={forgetting.busy} aria-busy={forgetting.busy} onClick={() => void forget()}>
              {forgetting.busy ? 'Forgetting...' : 'Forget passphrase on this computer'}
            </Button>
          </div>
        </>
      ) : (
        <p className="note">This computer asks for your master passphrase each time Varnel opens.</p>
      )}
    </Card>
  );
}

export function SettingsHub() {
  return (
    <div className="settings">
      <ScreenHeader eyebrow="Varnel · Settings" title="Settings" />
      <div className="settings-grid">
        <AppearanceCard />
        <LinkCard
          title="Setup"
          links={[
            ['Books', 'Separate sets of finances', '/settings/books'],
            ['Accounts', 'Banks, cards, cash, wallets', '/settings/accounts'],
            ['Categories', 'Group your transactions', '/settings/categories'],
          ]}
        />
        <LinkCard
          title="Data"
          links={[
            [
              'Backup, restore & CSV',
              'Save or move your whole Varnel; export transactions',
              '/settings/data',
            ],
          ]}
        />
        <PortableCard />
        <AppUpdatesCard className="settings-wide" />
      </div>
    </div>
  );
}
