import { useEffect, useState } from 'react';
import { Button } from '../elements/Button';
import { storageModeStore } from '../stores';
import {
  checkForUpdate,
  installUpdate,
  isInsideShell,
  percentOf,
  restartApp,
  type UpdateOffer,
} from './updates';

/** The status line under the top bar offering a newer version (desktop window only). */
export function UpdateBanner() {
  const mode = storageModeStore((s) => s.mode);
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!isInsideShell()) return;
    let current = true;
    checkForUpdate().then(
      (found) => {
        if (current) setOffer(found);
      },
      () => undefined, // a failed check shows no banner
    );
    return () => {
      current = false;
    };
  }, []);

  if (!offer || dismissed) return null;
  const portable = mode === 'portable';

  const install = async () => {
    setError(null);
    setProgress(0);
    setInstalling(true);
    try {
      await installUpdate(offer, setProgress);
      await restartApp();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setInstalling(false);
    }
  };

  return (
    <div className="update-banner" role="status">
      <p className="update-banner-text">
        {installing ? (
          `Updating to ${offer.version}... ${percentOf(progress)}%`
        ) : portable ? (
          <>
            A new version (<strong>{offer.version}</strong>) is available. Download the latest portable build
            to update. Your data in the data folder stays as it is.
          </>
        ) : (
          <>
            A new version (<strong>{offer.version}</strong>) is available. Your data stays exactly as it is.
          </>
        )}
        {error !== null && <span className="update-banner-error"> {error}</span>}
      </p>
      {!installing && (
        <div className="button-row">
          {portable ? (
            <Button size="small" onClick={() => setDismissed(true)}>
              Dismiss
            </Button>
          ) : (
            <>
              <Button size="small" variant="primary" onClick={() => void install()}>
                Install now
              </Button>
              <Button size="small" onClick={() => setDismissed(true)}>
                Later
              </Button>
            </>
          )}
        </div>
      )}
    </div>
  );
}
