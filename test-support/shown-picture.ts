// What a picture element of the page shows: an image, or a canvas drawn from a decoded copy.
import type { ImageSize } from '../engine/records';

/** The pixel size of what the element holds now: an image's natural size, a drawn canvas's bitmap; 0 x 0 for none. */
export function shownSize(el: Element | null | undefined): ImageSize {
  if (el instanceof HTMLImageElement) return el.complete ? { width: el.naturalWidth, height: el.naturalHeight } : { width: 0, height: 0 };
  if (el instanceof HTMLCanvasElement && !el.hasAttribute('aria-busy')) return { width: el.width, height: el.height };
  return { width: 0, height: 0 };
}

/** Whether the element shows a picture, with nothing newer on its way. */
export const isShown = (el: Element | null | undefined): boolean => shownSize(el).width > 0;

/** Where the picture shows inside the element, fitted whole (object-fit: contain). */
export function fittedBox(el: Element): { left: number; top: number; right: number; bottom: number } {
  const r = el.getBoundingClientRect();
  const size = shownSize(el);
  const s = Math.min(r.width / size.width, r.height / size.height);
  const [w, h] = [size.width * s, size.height * s];
  const left = r.left + (r.width - w) / 2;
  const top = r.top + (r.height - h) / 2;
  return { left, top, right: left + w, bottom: top + h };
}

/** The element's pixels as it holds them, at its own pixel size. */
export function shownPixels(el: HTMLImageElement | HTMLCanvasElement): ImageData {
  const { width, height } = shownSize(el);
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d')!;
  ctx.drawImage(el, 0, 0);
  return ctx.getImageData(0, 0, width, height);
}

/** Tells shown pictures apart: their size and a sum over their pixels; null while none is shown. */
export function shownPictureKey(el: HTMLImageElement | HTMLCanvasElement | null): string | null {
  if (!el || !isShown(el)) return null;
  const { data, width, height } = shownPixels(el);
  let sum = 0;
  for (let i = 0; i < data.length; i++) sum = (sum * 31 + data[i]) % 1_000_000_007;
  return `${width}x${height}:${sum}`;
}
