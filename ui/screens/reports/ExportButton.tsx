import type { CsvExport } from '../../frame/csv';
import { saveCsvFile } from '../../frame/dialogs';
import { Button } from '../../frame/elements';
import { useExclusiveAction } from '../../frame/hooks';

/** Saves one report table as a CSV file; a failure shows beside the button. */
export function ExportButton({ what, file }: { what: string; file: () => CsvExport }) {
  const action = useExclusiveAction();
  const save = () =>
    action.run(async () => {
      const { fileName, text } = file();
      await saveCsvFile(fileName, text);
    }, 'export');
  return (
    <span className="report-export">
      <Button
        size="small"
        aria-label={`Export CSV of ${what}`}
        disabled={action.busy}
        onClick={() => void save()}
      >
        Export CSV
      </Button>
      {action.error && (
        <span className="error-box report-export-error" role="alert">
          {action.error}
        </span>
      )}
    </span>
  );
}
