import { crc32, inflateSync } from 'node:zlib';
import { expect, test } from 'vitest';
import { pattern, STORED_PNG_CASES } from './fixtures/stored-png-cases';
import { storedPng } from './stored-png';

interface Chunk {
  type: string;
  data: Buffer;
}

/** The chunks of a PNG, each CRC checked by node's zlib; throws on the first wrong one. */
function chunksOf(png: Buffer): Chunk[] {
  expect([...png.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks: Chunk[] = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    const typed = png.subarray(at + 4, at + 8 + length);
    if (crc32(typed) !== png.readUInt32BE(at + 8 + length)) throw new Error(`wrong CRC in ${typed.subarray(0, 4)}`);
    chunks.push({ type: typed.subarray(0, 4).toString('latin1'), data: typed.subarray(4) });
    at += 12 + length;
  }
  return chunks;
}

/** The header and the rows, inflated by node's zlib, which checks the stream's Adler-32. */
function readPng(png: Buffer): { header: Buffer; rows: Buffer; types: string[] } {
  const chunks = chunksOf(png);
  const idat = Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data));
  return { header: chunks[0].data, rows: inflateSync(idat), types: chunks.map((c) => c.type) };
}

async function bytesOf(png: Blob): Promise<Buffer> {
  return Buffer.from(await png.arrayBuffer());
}

test.each(STORED_PNG_CASES)('%s: chunks, CRCs and Adler-32 hold, and the rows are the pixels', async (_label, width, height, alpha, padding, colourType) => {
  const stride = width * 4 + padding;
  const data = pattern(width, height, alpha, stride);
  const { header, rows, types } = readPng(await bytesOf(storedPng({ width, height, stride, data })));
  expect(types).toEqual(['IHDR', 'IDAT', 'IEND']);
  expect([header.readUInt32BE(0), header.readUInt32BE(4), ...header.subarray(8)]).toEqual([width, height, 8, colourType, 0, 0, 0]);
  const channels = colourType === 6 ? 4 : 3;
  const expected: number[] = [];
  for (let y = 0; y < height; y++) {
    // Filter type 0: the row as it is.
    expected.push(0);
    for (let x = 0; x < width; x++) expected.push(...data.subarray(y * stride + x * 4, y * stride + x * 4 + channels));
  }
  expect([...rows]).toEqual(expected);
});

// The check itself: a PNG with one wrong sum fails it, the other sums mended so only that one is wrong.
test.each<[string, (png: Buffer) => void, RegExp]>([
  [
    'a wrong Adler-32',
    (png) => {
      const idatEnd = png.length - 12;
      png[idatEnd - 5] ^= 1;
      png.writeUInt32BE(crc32(png.subarray(37, idatEnd - 4)), idatEnd - 4);
    },
    /incorrect data check/,
  ],
  ['a wrong CRC', (png) => void (png[29] ^= 1), /wrong CRC in IHDR/],
])('the check catches %s', async (_label, spoil, message) => {
  const png = await bytesOf(storedPng({ width: 3, height: 2, stride: 12, data: pattern(3, 2, () => 255) }));
  expect(() => readPng(png)).not.toThrow();
  spoil(png);
  expect(() => readPng(png)).toThrow(message);
});
