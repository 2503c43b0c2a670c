import { errorText, friendlyError } from './errors';
import { sendCommand, sendFacility } from './transport';

export type JsonObject = Record<string, unknown>;

/** Calls a back-end command; a failure arrives as the back end's text, unchanged. */
export async function callCommand<T = unknown>(name: string, args: JsonObject = {}): Promise<T> {
  return (await sendCommand(name, args)) as T;
}

/** Like callCommand, but the few database texts become sentences a user can act on. */
export async function invokeCommand<T = unknown>(name: string, args: JsonObject = {}): Promise<T> {
  try {
    return (await sendCommand(name, args)) as T;
  } catch (e) {
    throw new Error(friendlyError(errorText(e)));
  }
}

/** Calls a shell facility (app_version, open_url, open_dialog, save_dialog, restart). */
export async function callFacility<T = unknown>(name: string, args: JsonObject = {}): Promise<T> {
  return (await sendFacility(name, args)) as T;
}
