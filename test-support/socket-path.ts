// A socket is named by its path, and an address holds at most 107 bytes of it: programs that make
// their sockets in a folder they are given get one where the names fit, however long the temporary
// folder's path is.
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const ADDRESS_BYTES = 107;

/** Whether names of up to `longestName` bytes made in `folder` fit a socket's address. */
export const socketsFitIn = (folder: string, longestName: number): boolean => Buffer.byteLength(folder) + 1 + longestName <= ADDRESS_BYTES;

/** `wanted` where such names fit in it; else a folder under /tmp named for it, the same for the same `wanted`. */
export function whereSocketsFit(wanted: string, longestName: number): string {
  if (socketsFitIn(wanted, longestName)) return wanted;
  return join('/tmp', `sockets-${createHash('sha256').update(wanted).digest('hex').slice(0, 16)}`);
}

/**
 * The temporary folder to start Chromium with: it makes its one-instance socket
 * ("org.chromium.Chromium.XXXXXX/SingletonSocket") there and will not start where that name does not fit.
 */
export const chromiumTempFolder = (): string => (socketsFitIn(tmpdir(), 44) ? tmpdir() : '/tmp');
