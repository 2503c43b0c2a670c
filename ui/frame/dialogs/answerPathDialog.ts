// For tests: answers the page's path dialog (browser mode) as a user would.
import { pathDialogStore } from './fileDialogs';

/** Answers the open path question with `path` (null: cancel) and returns that question. */
export function answerPathDialog(path: string | null) {
  const request = pathDialogStore.getState().request;
  if (!request) throw new Error('no path dialog open');
  request.resolve(path);
  return request;
}
