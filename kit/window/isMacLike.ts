/**
 * True on a Mac-like system, where the system draws the window buttons: the user agent names
 * "Macintosh" and the device has fewer than 2 touch points (a tablet presenting itself as a Mac
 * has more). False without a navigator.
 */
export function isMacLike(): boolean {
  if (typeof navigator === 'undefined' || navigator === null) return false;
  const touchPoints = typeof navigator.maxTouchPoints === 'number' ? navigator.maxTouchPoints : 0;
  return String(navigator.userAgent).includes('Macintosh') && touchPoints < 2;
}
