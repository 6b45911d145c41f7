// A PNG written without compression: the fastest lossless file to write and to read back. It suits a
// picture that lives only from the HEIC decoder to the engine, where time matters more than size.

/** Straight-alpha RGBA rows, `stride` bytes apart. */
export interface RgbaRows {
  width: number;
  height: number;
  stride: number;
  data: Uint8Array;
}

const SIGNATURE = Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a);
// Deflate's stored blocks hold at most this many bytes each.
const BLOCK = 65535;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crcUpdate(crc: number, bytes: Uint8Array): number {
  let c = crc;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return c;
}

function adler32(bytes: Uint8Array): number {
  let a = 1;
  let b = 0;
  // 5552 is the longest run whose sums cannot overflow before the modulo.
  for (let at = 0; at < bytes.length; ) {
    const end = Math.min(bytes.length, at + 5552);
    for (; at < end; at++) {
      a += bytes[at];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return ((b << 16) | a) >>> 0;
}

function u32(value: number): Uint8Array {
  const bytes = new Uint8Array(4);
  new DataView(bytes.buffer).setUint32(0, value >>> 0);
  return bytes;
}

/** One chunk as its parts: length, type and data, CRC. */
function chunk(type: string, parts: Uint8Array[]): Uint8Array[] {
  const name = Uint8Array.from(type, (c) => c.charCodeAt(0));
  let length = 0;
  let crc = crcUpdate(0xffffffff, name);
  for (const part of parts) {
    length += part.length;
    crc = crcUpdate(crc, part);
  }
  return [u32(length), name, ...parts, u32(crc ^ 0xffffffff)];
}

/** The rows with a filter byte before each, as RGB when every pixel is opaque, else as RGBA. */
function scanlines({ width, height, stride, data }: RgbaRows): { raw: Uint8Array; channels: 3 | 4 } {
  let opaque = true;
  for (let y = 0; y < height && opaque; y++) {
    const row = y * stride;
    for (let x = 3; x < width * 4; x += 4) {
      if (data[row + x] !== 255) {
        opaque = false;
        break;
      }
    }
  }
  const channels = opaque ? 3 : 4;
  const rowBytes = 1 + width * channels;
  const raw = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; y++) {
    const from = y * stride;
    const to = y * rowBytes + 1;
    if (!opaque) raw.set(data.subarray(from, from + width * 4), to);
    else for (let x = 0, i = from, o = to; x < width; x++, i += 4, o += 3) {
      raw[o] = data[i];
      raw[o + 1] = data[i + 1];
      raw[o + 2] = data[i + 2];
    }
  }
  return { raw, channels };
}

export function storedPng(rows: RgbaRows): Blob {
  const { raw, channels } = scanlines(rows);
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, rows.width);
  view.setUint32(4, rows.height);
  header.set([8, channels === 4 ? 6 : 2, 0, 0, 0], 8);
  // A zlib stream of stored blocks: no compression, then the Adler-32 of the rows.
  const stream: Uint8Array[] = [Uint8Array.of(0x78, 0x01)];
  for (let at = 0; at < raw.length || at === 0; at += BLOCK) {
    const length = Math.min(BLOCK, raw.length - at);
    const last = at + BLOCK >= raw.length;
    stream.push(Uint8Array.of(last ? 1 : 0, length & 0xff, length >>> 8, ~length & 0xff, (~length >>> 8) & 0xff), raw.subarray(at, at + length));
    if (last) break;
  }
  stream.push(u32(adler32(raw)));
  const parts = [SIGNATURE, ...chunk('IHDR', [header]), ...chunk('IDAT', stream), ...chunk('IEND', [])];
  return new Blob(parts as BlobPart[], { type: 'image/png' });
}
