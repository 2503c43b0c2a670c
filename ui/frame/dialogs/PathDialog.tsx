import { useEffect, useId, useRef, useState } from 'react';
import { Button } from '../elements/Button';
import { FormDialog } from '../elements/FormDialog';
import { pathDialogStore, type PathRequest } from './fileDialogs';

// A full path, so a file never lands relative to wherever the server happened to start.
const ABSOLUTE = /^(\/|[A-Za-z]:[\\/]|\\\\)/;

function PathForm({ request }: { request: PathRequest }) {
  const { kind, options } = request;
  const [path, setPath] = useState(options.defaultPath ?? '');
  const [error, setError] = useState('');
  const inputRef = useRef<HTMLInputElement>(null);
  const fieldId = useId();
  useEffect(() => {
    const input = inputRef.current;
    if (!input) return;
    input.focus();
    input.setSelectionRange(0, input.value.length);
  }, []);
  const extensions = (options.filters ?? []).flatMap((f) => f.extensions.map((e) => `.${e}`));

  const submit = () => {
    const trimmed = path.trim();
    if (!trimmed) return setError('Enter a path.');
    if (!ABSOLUTE.test(trimmed))
      return setError('Enter the full path, starting at the top folder (for example /home/you/file.csv).');
    request.resolve(trimmed);
  };

  const cancel = () => request.resolve(null);
  return (
    <FormDialog
      title={options.title}
      className="path-dialog"
      error={error}
      onSubmit={submit}
      onCancel={cancel}
      footer={
        <>
          <Button onClick={cancel}>Cancel</Button>
          <Button variant="primary" type="submit">
            {kind === 'save' ? 'Save' : 'Open'}
          </Button>
        </>
      }
    >
      <label className="field" htmlFor={fieldId}>
        <span className="field-label">
          {kind === 'save' ? 'Save to this path on this computer' : 'Path of the file on this computer'}
        </span>
        <input
          id={fieldId}
          ref={inputRef}
          className="input"
          value={path}
          spellCheck={false}
          autoComplete="off"
          onChange={(e) => setPath(e.target.value)}
        />
      </label>
      <p className="hint">
        Type the full path{extensions.length > 0 ? ` of a ${extensions.join(' or ')} file` : ''}, for example
        /home/you/Documents/{options.defaultPath || 'file'}.
      </p>
    </FormDialog>
  );
}

/** Draws the browser-mode path question while one is pending. */
export function PathDialogHost() {
  const request = pathDialogStore((s) => s.request);
  return request ? <PathForm key={request.id} request={request} /> : null;
}
