// Sends the page's uncaught errors and unhandled rejections to the back end's log (desktop only).
import { hasBridge, invoke } from './bridge';

// Fire and forget: a failing call is swallowed here, so it can never come back as a rejection
// and feed the bridge with its own failure.
function sendToLog(msg: string): void {
  try {
    invoke('debug_log', { msg }).catch(() => undefined);
  } catch {
    // nothing to report to
  }
}

/** Installs the window's error handler and a rejection listener; does nothing outside the shell. */
export function installErrorBridge(): void {
  if (typeof window === 'undefined' || window === null || !hasBridge()) return;

  // Returns nothing, so the web view's own error report still takes place.
  window.onerror = (message, _source, line, column) => {
    try {
      sendToLog(`ERR: ${String(message)} @${String(line)}:${String(column)}`);
    } catch {
      // a message that cannot be turned into text is dropped
    }
  };

  // Not marked as handled: the rejection still shows in the console.
  window.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
    try {
      sendToLog(`REJ: ${String(event.reason)}`);
    } catch {
      // a reason that cannot be turned into text is dropped
    }
  });
}

/** A failure the page catches to show the user still reaches the log, as the same line an unhandled rejection gives. */
export function logCaughtRejection(reason: unknown): void {
  if (typeof window === 'undefined' || window === null || !hasBridge()) return;
  try {
    sendToLog(`REJ: ${String(reason)}`);
  } catch {
    // a reason that cannot be turned into text is dropped
  }
}
