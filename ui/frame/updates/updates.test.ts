// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

const callFacility = vi.fn();
vi.mock('../commands', () => ({ callFacility }));

const {
  UNREACHABLE_TEXT,
  appVersion,
  checkForUpdate,
  classifyCheckFailure,
  installUpdate,
  percentOf,
  progressTracker,
} = await import('./updates');

beforeEach(() => callFacility.mockReset());

describe('update check failures', () => {
  it.each([
    ['Could not fetch a valid release JSON from the remote', null],
    ['HTTP 404 from the feed', null],
    ['Not Found', null],
    ['no such host', null],
    ['network error: Failed to connect to 127.0.0.1 port 1', UNREACHABLE_TEXT],
    ['network error: Timeout was reached', UNREACHABLE_TEXT],
    ['operation timed out', UNREACHABLE_TEXT],
    ['Connection reset by peer', UNREACHABLE_TEXT],
    ['DNS lookup failed', UNREACHABLE_TEXT],
    ['failed to fetch', UNREACHABLE_TEXT],
    [
      'the release 0.2.0 has no build for this system (linux-x86_64)',
      'the release 0.2.0 has no build for this system (linux-x86_64)',
    ],
  ])('%s', (message, shown) => {
    expect(classifyCheckFailure(message)).toBe(shown);
  });

  it('reads no update from a no-update failure and rejects with the classified text otherwise', async () => {
    callFacility.mockRejectedValueOnce(new Error('Could not fetch a valid release JSON from the remote'));
    await expect(checkForUpdate()).resolves.toBeNull();
    callFacility.mockRejectedValueOnce(new Error('network error: Connection timed out'));
    await expect(checkForUpdate()).rejects.toThrow(UNREACHABLE_TEXT);
    callFacility.mockResolvedValueOnce({ version: '0.2.0', notes: 'n', date: null });
    await expect(checkForUpdate()).resolves.toEqual({ version: '0.2.0', notes: 'n', date: null });
    expect(callFacility).toHaveBeenLastCalledWith('update_check');
  });

  it('reads the version, or "" when it cannot', async () => {
    callFacility.mockResolvedValueOnce('0.1.8');
    await expect(appVersion()).resolves.toBe('0.1.8');
    callFacility.mockRejectedValueOnce(new Error('Facility app_version not found'));
    await expect(appVersion()).resolves.toBe('');
  });
});

describe('install progress', () => {
  it('reports count over length, and 1 when finished', () => {
    const seen: number[] = [];
    const track = progressTracker((f) => seen.push(f));
    track({ event: 'Started', contentLength: 400 });
    track({ event: 'Progress', chunkLength: 100 });
    track({ event: 'Progress', chunkLength: 201 });
    track({ event: 'Finished' });
    expect(seen).toEqual([0.25, 0.7525, 1]);
    expect(seen.map(percentOf)).toEqual([25, 75, 100]);
  });

  it('stays silent until finished when the length is unknown', () => {
    const seen: number[] = [];
    const track = progressTracker((f) => seen.push(f));
    track({ event: 'Started', contentLength: 0 });
    track({ event: 'Progress', chunkLength: 5000 });
    track({ event: 'Finished' });
    expect(seen).toEqual([1]);
  });

  it('follows the shell events while installing and stops listening afterwards', async () => {
    const seen: number[] = [];
    const send = (detail: object) => window.dispatchEvent(new CustomEvent('varnel-update', { detail }));
    callFacility.mockImplementationOnce(async () => {
      send({ event: 'Started', contentLength: 10 });
      send({ event: 'Progress', chunkLength: 5 });
      send({ event: 'Finished' });
      return null;
    });
    await installUpdate({ version: '0.2.0', notes: null, date: null }, (f) => seen.push(f));
    expect(callFacility).toHaveBeenCalledWith('update_install', { version: '0.2.0' });
    expect(seen).toEqual([0.5, 1, 1]);
    send({ event: 'Progress', chunkLength: 5 });
    expect(seen).toHaveLength(3);

    callFacility.mockRejectedValueOnce(new Error('The update was refused: bad. Nothing was installed.'));
    await expect(
      installUpdate({ version: '0.2.0', notes: null, date: null }, () => undefined),
    ).rejects.toThrow('The update was refused: bad. Nothing was installed.');
  });
});
