// The page's self-update flow: checks on a schedule and on demand, offers a found version,
// downloads and installs it with progress when the user agrees and restarts on request. The
// adapter does the real work; this module only keeps the state and its rules.

export interface UpdateOffer {
  version: string;
  /** Release notes; empty when there are none. */
  notes: string;
}

export interface UpdateAdapter {
  /** A newer version, or nothing; rejects when the check fails. */
  check(): Promise<UpdateOffer | null | undefined>;
  /** Downloads and installs the update of the last offer, reporting percentages while it downloads. */
  downloadAndInstall(onPercent: (percent: number) => void): Promise<void>;
  /** Restarts the application; not awaited. */
  relaunch(): void;
}

export type UpdatePhase = 'idle' | 'offered' | 'downloading' | 'ready' | 'error';

export interface UpdateState {
  readonly phase: UpdatePhase;
  readonly version: string | null;
  readonly notes: string;
  /** Whole number 0 to 100. */
  readonly percent: number;
}

export interface CheckSchedule {
  /** Milliseconds before the first check; 0 when absent. */
  initialDelayMs?: number;
  /** Milliseconds between later checks; none when absent. */
  intervalMs?: number;
}

export interface UpdateControllerOptions {
  checkSchedule?: CheckSchedule;
  /** Controllers over the same adapter share one running download (default true). */
  dedupeDownloads?: boolean;
}

export type CheckOutcome = 'available' | 'up-to-date' | 'error';

export interface UpdateController {
  subscribe(listener: () => void): () => void;
  getSnapshot(): UpdateState;
  checkNow(): Promise<CheckOutcome>;
  accept(): void;
  dismiss(): void;
  retry(): void;
  installAndRelaunch(): void;
  startSchedule(): void;
  dispose(): void;
}

export const INITIAL_UPDATE_STATE: UpdateState = Object.freeze({ phase: 'idle', version: null, notes: '', percent: 0 });

type DownloadOperation = UpdateAdapter['downloadAndInstall'];

/** The download now running for an adapter's operation, page-wide; a dropped adapter frees its entry. */
const downloadsInFlight = new WeakMap<DownloadOperation, Promise<void>>();

/** The adapter's answer as a promise, also when the call throws before returning one. */
function settled<T>(call: () => Promise<T>): Promise<T> {
  try {
    return Promise.resolve(call());
  } catch (error) {
    return Promise.reject(error);
  }
}

/** A percentage for the bar: whole, 0 to 99; only "ready" shows 100. */
export function clampPercent(value: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return Math.min(99, Math.max(0, Math.floor(value)));
}

export function createUpdateController(adapter: UpdateAdapter, options: UpdateControllerOptions = {}): UpdateController {
  const schedule = options.checkSchedule;
  const dedupe = options.dedupeDownloads ?? true;
  const listeners: (() => void)[] = [];
  let state: UpdateState = INITIAL_UPDATE_STATE;
  let offer: UpdateOffer | null = null;
  let checkInFlight: Promise<CheckOutcome> | null = null;
  let startTimer: ReturnType<typeof setTimeout> | null = null;
  let repeatTimer: ReturnType<typeof setInterval> | null = null;

  const change = (fields: Partial<UpdateState>) => {
    state = Object.freeze({ ...state, ...fields });
    for (const listener of listeners.slice()) listener();
  };

  const runCheck = async (): Promise<CheckOutcome> => {
    let found: UpdateOffer | null | undefined;
    try {
      // Awaited even when the call throws at once, so the record is cleared after it was stored.
      found = await settled(() => adapter.check());
    } catch {
      return 'error';
    } finally {
      checkInFlight = null;
    }
    if (!found) {
      offer = null;
      return 'up-to-date';
    }
    offer = found;
    change({ phase: 'offered', version: found.version, notes: found.notes ?? '', percent: 0 });
    return 'available';
  };

  const checkNow = (): Promise<CheckOutcome> => {
    if (state.phase !== 'idle') return Promise.resolve('available');
    if (checkInFlight) return checkInFlight;
    checkInFlight = runCheck();
    return checkInFlight;
  };

  const download = (): Promise<void> => {
    const operation = adapter.downloadAndInstall;
    if (dedupe) {
      const running = downloadsInFlight.get(operation);
      if (running) return running;
    }
    const onPercent = (value: number) => {
      if (state.phase === 'downloading') change({ percent: clampPercent(value) });
    };
    const running = settled(() => operation.call(adapter, onPercent));
    if (!dedupe) return running;
    const recorded = running.finally(() => {
      if (downloadsInFlight.get(operation) === recorded) downloadsInFlight.delete(operation);
    });
    downloadsInFlight.set(operation, recorded);
    return recorded;
  };

  const startDownload = () => {
    if (!offer || state.phase === 'downloading' || state.phase === 'ready') return;
    change({ phase: 'downloading', percent: 0 });
    download().then(
      () => {
        if (state.phase === 'downloading') change({ phase: 'ready', percent: 100 });
      },
      () => {
        if (state.phase === 'downloading') change({ phase: 'error' });
      },
    );
  };

  const clearTimers = () => {
    if (startTimer !== null) clearTimeout(startTimer);
    if (repeatTimer !== null) clearInterval(repeatTimer);
    startTimer = null;
    repeatTimer = null;
  };

  return {
    subscribe(listener) {
      listeners.push(listener);
      return () => {
        const at = listeners.indexOf(listener);
        if (at >= 0) listeners.splice(at, 1);
      };
    },
    getSnapshot: () => state,
    checkNow,
    accept() {
      if (state.phase === 'offered') startDownload();
    },
    retry() {
      if (state.phase === 'error') startDownload();
    },
    dismiss() {
      // "ready" too: the installed version then starts with the next start of the program.
      if (state.phase !== 'offered' && state.phase !== 'error' && state.phase !== 'ready') return;
      offer = null;
      change(INITIAL_UPDATE_STATE);
    },
    installAndRelaunch() {
      if (state.phase === 'ready') adapter.relaunch();
    },
    startSchedule() {
      if (!schedule || startTimer !== null || repeatTimer !== null) return;
      startTimer = setTimeout(() => {
        startTimer = null;
        void checkNow();
        const interval = schedule.intervalMs;
        if (interval !== undefined && repeatTimer === null) {
          repeatTimer = setInterval(() => void checkNow(), interval);
        }
      }, schedule.initialDelayMs ?? 0);
    },
    dispose: clearTimers,
  };
}
