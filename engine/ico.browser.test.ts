import { expect, test } from 'vitest';
import { readPixels, solid } from './fixtures/pictures';
import { buildIco } from './ico';
import { processImage } from './pipeline';

interface ParsedEntry {
  edge: number;
  planes: number;
  bits: number;
  size: number;
  offset: number;
  png: Blob;
}

/** Reads an icon file back byte by byte, checking that the images follow each other without gaps. */
async function parseIco(blob: Blob): Promise<ParsedEntry[]> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const view = new DataView(bytes.buffer);
  expect([view.getUint16(0, true), view.getUint16(2, true)]).toEqual([0, 1]);
  const count = view.getUint16(4, true);
  const entries: ParsedEntry[] = [];
  let expectedOffset = 6 + 16 * count;
  for (let i = 0; i < count; i++) {
    const at = 6 + 16 * i;
    expect(bytes[at]).toBe(bytes[at + 1]);
    expect([bytes[at + 2], bytes[at + 3]]).toEqual([0, 0]);
    const size = view.getUint32(at + 8, true);
    const offset = view.getUint32(at + 12, true);
    expect(offset).toBe(expectedOffset);
    expectedOffset += size;
    const png = new Blob([bytes.subarray(offset, offset + size)], { type: 'image/png' });
    entries.push({ edge: bytes[at], planes: view.getUint16(at + 4, true), bits: view.getUint16(at + 6, true), size, offset, png });
  }
  expect(bytes.length).toBe(expectedOffset);
  return entries;
}

/** 400 x 200, the left half opaque red, the right half transparent. */
function halfTransparent(): OffscreenCanvas {
  const canvas = new OffscreenCanvas(400, 200);
  const c = canvas.getContext('2d')!;
  c.fillStyle = '#ff0000';
  c.fillRect(0, 0, 200, 200);
  return canvas;
}

test('the workbench sizes give four PNG entries, 256 written as 0, the first at byte 70', async () => {
  const ico = await buildIco(halfTransparent(), [16, 32, 48, 256]);
  expect(ico.type).toBe('image/x-icon');
  const entries = await parseIco(ico);
  expect(entries.map((e) => e.edge)).toEqual([16, 32, 48, 0]);
  expect(entries[0].offset).toBe(70);
  expect(entries.every((e) => e.planes === 1 && e.bits === 32)).toBe(true);
  for (const [i, edge] of [16, 32, 48, 256].entries()) {
    const pixels = await readPixels(entries[i].png);
    expect([pixels.width, pixels.height]).toEqual([edge, edge]);
    // Squeezed to half the width, transparency kept.
    expect(pixels.at(Math.floor(edge / 4), Math.floor(edge / 2))).toEqual([255, 0, 0, 255]);
    expect(pixels.at(Math.floor((3 * edge) / 4), Math.floor(edge / 2))[3]).toBe(0);
  }
});

test('sizes are rounded and limited, and a size listed twice gives two identical entries', async () => {
  const entries = await parseIco(await buildIco(halfTransparent(), [300, 0, 0.4, 47.5, 20, 20]));
  expect(entries.map((e) => e.edge)).toEqual([0, 1, 1, 48, 20, 20]);
  const decoded = await Promise.all(entries.map((e) => readPixels(e.png)));
  expect(decoded.map((p) => p.width)).toEqual([256, 1, 1, 48, 20, 20]);
  const [a, b] = await Promise.all(entries.slice(4).map(async (e) => new Uint8Array(await e.png.arrayBuffer())));
  expect(a).toEqual(b);
});

test('a JPEG output with a watermark: the icon carries the watermark and keeps transparency', async () => {
  const file = await solid(40, 40, 'rgba(0,0,255,0)', 'clear.png');
  const result = await processImage(file, {
    output: { format: 'image/jpeg', icoSizes: [32] },
    watermark: { kind: 'text', text: '█', fontSize: 30, color: '#00ff00', opacity: 1, layout: 'point' },
  });
  const [entry] = await parseIco(result.ico!);
  const icon = await readPixels(entry.png);
  expect(icon.at(16, 16)).toEqual([0, 255, 0, 255]);
  expect(icon.at(1, 1)[3]).toBe(0);
  // The JPEG itself was flattened on white.
  const jpeg = await readPixels(result.blob);
  expect(jpeg.at(1, 1).slice(0, 3).every((v) => v > 240)).toBe(true);
});
