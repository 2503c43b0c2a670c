import { useEffect, useState } from 'react';
import { Button } from '../../frame/elements/Button';
import { Card } from '../../frame/elements/Card';
import { storageModeStore } from '../../frame/stores';
import {
  appVersion,
  checkForUpdate,
  installUpdate,
  isInsideShell,
  openPortableDownload,
  percentOf,
  restartApp,
  type UpdateOffer,
} from '../../frame/updates';

type CardState =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'upToDate' }
  | { kind: 'available'; offer: UpdateOffer }
  | { kind: 'downloading'; percent: number }
  | { kind: 'ready' }
  | { kind: 'error'; message: string };

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The "App updates" card of the settings hub: checks on demand, installs, restarts. */
export function AppUpdatesCard({ className }: { className?: string }) {
  const mode = storageModeStore((s) => s.mode);
  const [version, setVersion] = useState('');
  const [state, setState] = useState<CardState>({ kind: 'idle' });
  const inside = isInsideShell();

  useEffect(() => {
    let current = true;
    void appVersion().then((v) => {
      if (current) setVersion(v);
    });
    return () => {
      current = false;
    };
  }, []);

  const check = async () => {
    setState({ kind: 'checking' });
    try {
      const offer = await checkForUpdate();
      setState(offer ? { kind: 'available', offer } : { kind: 'upToDate' });
    } catch (e) {
      setState({ kind: 'error', message: messageOf(e) });
    }
  };

  const install = async (offer: UpdateOffer) => {
    setState({ kind: 'downloading', percent: 0 });
    try {
      await installUpdate(offer, (f) => setState({ kind: 'downloading', percent: percentOf(f) }));
      setState({ kind: 'ready' });
    } catch (e) {
      setState({ kind: 'error', message: messageOf(e) });
    }
  };

  const run = async (action: () => Promise<void>) => {
    try {
      await action();
    } catch (e) {
      setState({ kind: 'error', message: messageOf(e) });
    }
  };

  return (
    <Card className={`settings-card app-updates${className ? ` ${className}` : ''}`} aria-live="polite">
      <h2 className="card-title">App updates</h2>
      {/* Outside the desktop window the one sentence below is all the card says. */}
      {inside && version !== '' && (
        <p className="note">
          You are on version <strong>{version}</strong>.
        </p>
      )}
      {!inside ? (
        <p className="note">
          On mobile, updates are delivered through the app store. There is nothing to check here.
        </p>
      ) : (
        <CardBody
          state={state}
          portable={mode === 'portable'}
          onCheck={() => void check()}
          onInstall={(offer) => void install(offer)}
          onRestart={() => void run(restartApp)}
          onPortable={() => void run(openPortableDownload)}
        />
      )}
    </Card>
  );
}

function CardBody({
  state,
  portable,
  onCheck,
  onInstall,
  onRestart,
  onPortable,
}: {
  state: CardState;
  portable: boolean;
  onCheck(): void;
  onInstall(offer: UpdateOffer): void;
  onRestart(): void;
  onPortable(): void;
}) {
  switch (state.kind) {
    case 'idle':
      return (
        <>
          <p className="note">
            Check whether a newer signed build is available. Updates are verified before they install.
          </p>
          <div className="button-row">
            <Button onClick={onCheck}>Check for updates</Button>
          </div>
        </>
      );
    case 'checking':
      return (
        <p className="note" aria-busy="true">
          Checking for updates...
        </p>
      );
    case 'upToDate':
      return (
        <>
          <p className="note">You are on the latest version.</p>
          <div className="button-row">
            <Button onClick={onCheck}>Check again</Button>
          </div>
        </>
      );
    case 'available':
      return (
        <>
          <p className="note">Version {state.offer.version} is available.</p>
          {state.offer.notes && <pre className="release-notes">{state.offer.notes}</pre>}
          {portable && (
            <p className="note">
              You are running the portable edition. Download the new build, close Varnel, replace Varnel.exe
              in this folder, then reopen. Your accounts live in the data folder, so they stay put.
            </p>
          )}
          <div className="button-row">
            {portable ? (
              <Button variant="primary" onClick={onPortable}>
                Download latest portable
              </Button>
            ) : (
              <Button variant="primary" onClick={() => onInstall(state.offer)}>
                Download and install
              </Button>
            )}
          </div>
        </>
      );
    case 'downloading':
      return (
        <>
          <p className="note">Downloading... {state.percent}%</p>
          <div
            className="update-progress"
            role="progressbar"
            aria-label="Update download"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={state.percent}
          >
            <div className="update-progress-fill" style={{ width: `${state.percent}%` }} />
          </div>
        </>
      );
    case 'ready':
      return (
        <>
          <p className="note">Update installed. Restart to finish.</p>
          <div className="button-row">
            <Button variant="primary" onClick={onRestart}>
              Restart now
            </Button>
          </div>
        </>
      );
    case 'error':
      return (
        <>
          <p className="note update-error" role="alert">
            {state.message}
          </p>
          <div className="button-row">
            <Button onClick={onCheck}>Try again</Button>
          </div>
        </>
      );
  }
}
