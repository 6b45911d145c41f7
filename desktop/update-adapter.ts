// The application's update adapter: the shell's updater finds, downloads, verifies and installs
// an update; its process facility restarts the program.
import type { CheckSchedule, UpdateAdapter, UpdateOffer } from '../kit';
import { Channel, invoke } from './bridge';
import { isDesktop } from './detect';

/** The application's checks on the desktop: 10 s after start, then every 4 hours. */
export const UPDATE_CHECK_SCHEDULE: CheckSchedule = Object.freeze({ initialDelayMs: 10_000, intervalMs: 14_400_000 });

export const NO_PENDING_OFFER = 'update: downloadAndInstall called without a pending offer';

/** The updater's handle of a found update. */
export interface UpdateHandle {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: unknown;
}

type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** The handle of the last check that found an update; a later check that finds none keeps it. */
let pendingUpdate: UpdateHandle | null = null;

export const updateAdapter: UpdateAdapter = {
  async check(): Promise<UpdateOffer | null> {
    if (!isDesktop()) return null;
    const handle = (await invoke('plugin:updater|check', {})) as UpdateHandle | null;
    if (handle === null || handle === undefined) return null;
    pendingUpdate = handle;
    return { version: handle.version, notes: handle.body ?? '' };
  },

  async downloadAndInstall(onPercent) {
    const handle = pendingUpdate;
    if (!handle) throw new Error(NO_PENDING_OFFER);
    let total = 0;
    let received = 0;
    const onEvent = new Channel<DownloadEvent>((message) => {
      if (message.event === 'Started') {
        total = message.data.contentLength ?? 0;
      } else if (message.event === 'Progress') {
        received += message.data.chunkLength;
        if (total > 0) onPercent(Math.floor((received / total) * 100));
      }
    });
    try {
      await invoke('plugin:updater|download_and_install', { onEvent, rid: handle.rid });
    } finally {
      onEvent.close();
    }
  },

  relaunch() {
    void invoke('plugin:process|restart');
  },
};
