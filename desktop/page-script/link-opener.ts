// Links meant for the browser: a primary-button click that nothing has handled yet, without Alt
// or Meta, on a link with an address whose target is "_blank" (or with Ctrl or Shift held) and
// whose scheme is one the system's handler takes, opens through "plugin:opener|open_url" (and so
// within the opener's scope) instead of the page's own navigation.
import type { NativeBridge } from '../bridge-protocol';
import { addListener, cancel, URLCtor } from './intrinsics';

const SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];

function linkOf(event: Event): HTMLAnchorElement | undefined {
  const path = event.composedPath();
  for (let i = 0; i < path.length; i++) {
    const node = path[i];
    if (node instanceof HTMLAnchorElement) return node;
  }
  return undefined;
}

/** The address to hand to the system for this click, or nothing when the page keeps it. */
export function externalAddress(event: MouseEvent): string | undefined {
  if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return undefined;
  const link = linkOf(event);
  if (!link || !link.hasAttribute('href') || !link.href) return undefined;
  if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return undefined;
  let scheme: string;
  try {
    scheme = new URLCtor(link.href).protocol;
  } catch {
    return undefined;
  }
  return SCHEMES.indexOf(scheme) >= 0 ? link.href : undefined;
}

export function installLinkOpener(invoke: NativeBridge['invoke']): void {
  // On the window, in the bubbling phase: the page's own handlers have had the click first.
  addListener(window, 'click', (event) => {
    const address = externalAddress(event as MouseEvent);
    if (address === undefined) return;
    cancel(event);
    invoke('plugin:opener|open_url', { url: address }).then(undefined, () => undefined);
  });
}
