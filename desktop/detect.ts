import { hasBridge } from './bridge';

// Checked on every call: the shell injects its bridge object after the page's modules load,
// and a worker has no window at all.
export function isDesktop(): boolean {
  return typeof window !== 'undefined' && window !== null && hasBridge();
}
