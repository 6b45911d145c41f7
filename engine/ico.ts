// Windows icon files holding one PNG per size, rendered from the final output canvas.
import { createCanvas, encodeCanvas, getContext2d, releaseCanvas, type Canvas } from './canvas';
import { MESSAGES, type IcoEntry } from './records';

const HEADER_BYTES = 6;
const ENTRY_BYTES = 16;
export const ICO_MIME = 'image/x-icon';

/** The icon edge for a requested size: rounded, then limited to 1..256. */
export function icoEdge(size: number): number {
  const rounded = Math.round(size);
  return Math.min(256, Math.max(1, Number.isNaN(rounded) ? 1 : rounded));
}

/**
 * One entry per requested size, in list order. Entries are rendered one at a time so only
 * one icon canvas is alive; the picture is stretched to the square, transparency kept.
 */
export async function buildIco(canvas: Canvas, sizes: number[]): Promise<Blob> {
  const entries: IcoEntry[] = [];
  for (const size of sizes) {
    const s = icoEdge(size);
    const icon = createCanvas(s, s);
    try {
      const context = getContext2d(icon);
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'high';
      context.drawImage(canvas, 0, 0, s, s);
      const png = await encodeCanvas(icon, 'image/png', 1);
      entries.push({ size: s, png: new Uint8Array(await png.arrayBuffer()) });
    } finally {
      releaseCanvas(icon);
    }
  }
  return writeIco(entries);
}

/** Little-endian header, 16-byte directory entries, then the PNGs back to back. */
export function writeIco(entries: IcoEntry[]): Blob {
  if (entries.length === 0) throw new Error(MESSAGES.icoEmpty);
  const directoryEnd = HEADER_BYTES + ENTRY_BYTES * entries.length;
  const total = entries.reduce((sum, e) => sum + e.png.length, directoryEnd);
  const bytes = new Uint8Array(total);
  const view = new DataView(bytes.buffer);
  view.setUint16(0, 0, true);
  view.setUint16(2, 1, true);
  view.setUint16(4, entries.length, true);
  let offset = directoryEnd;
  entries.forEach((entry, i) => {
    const at = HEADER_BYTES + ENTRY_BYTES * i;
    const edge = entry.size >= 256 ? 0 : entry.size;
    view.setUint8(at, edge);
    view.setUint8(at + 1, edge);
    view.setUint8(at + 2, 0);
    view.setUint8(at + 3, 0);
    view.setUint16(at + 4, 1, true);
    view.setUint16(at + 6, 32, true);
    view.setUint32(at + 8, entry.png.length, true);
    view.setUint32(at + 12, offset, true);
    bytes.set(entry.png, offset);
    offset += entry.png.length;
  });
  return new Blob([bytes], { type: ICO_MIME });
}
