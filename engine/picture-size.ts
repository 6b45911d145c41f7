// The size a picture's header declares, read without decoding: an input is judged before it
// costs a decode, and an output is checked to hold the size that was written.
import type { ImageSize } from './records';

/**
 * Enough of the file for the size field of every format read here, EXIF blocks (with their embedded
 * preview) before a JPEG frame included.
 */
export const HEADER_BYTES = 256 * 1024;

/** The stored size, and the EXIF orientation (1 to 8) of a JPEG; null orientation for other formats. */
export interface PictureHeader extends ImageSize {
  orientation: number | null;
}

/** The stored width and height of a PNG, JPEG, GIF or WebP header; null for anything else or a cut header. */
export function readPictureSize(bytes: Uint8Array): ImageSize | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length >= 24 && bytes[0] === 0x89 && ascii(bytes, 1, 3) === 'PNG' && ascii(bytes, 12, 4) === 'IHDR') {
    return sized(view.getUint32(16), view.getUint32(20));
  }
  if (bytes.length >= 10 && ascii(bytes, 0, 3) === 'GIF') return sized(view.getUint16(6, true), view.getUint16(8, true));
  if (bytes.length >= 16 && ascii(bytes, 0, 4) === 'RIFF' && ascii(bytes, 8, 4) === 'WEBP') return webpSize(bytes, view);
  return jpegWalk(bytes, (marker, at) => {
    if (isFrame(marker)) return at + 9 <= bytes.length ? sized(view.getUint16(at + 7), view.getUint16(at + 5)) : null;
    // The picture data starts without a frame before it.
    return marker === 0xda ? null : undefined;
  });
}

/**
 * The EXIF orientation (1 to 8) of a JPEG's header; 1 when it records none. Null for other
 * formats, whose EXIF blocks engines treat differently, and when the header cannot be read far
 * enough to tell.
 */
export function readJpegOrientation(bytes: Uint8Array): number | null {
  return jpegWalk(bytes, (marker, at) => {
    // The picture data starts: no EXIF block came before it.
    if (marker === 0xda || isFrame(marker)) return 1;
    if (marker !== 0xe1 || at + 10 > bytes.length || ascii(bytes, at + 4, 4) !== 'Exif') return undefined;
    const length = (bytes[at + 2] << 8) | bytes[at + 3];
    if (length < 8 || at + 2 + length > bytes.length) return null;
    return exifOrientation(new DataView(bytes.buffer, bytes.byteOffset + at + 10, length - 8));
  });
}

/**
 * Where in the file the small JPEG that cameras and editors embed in a photo's EXIF block lies: a
 * picture for a list at a fraction of the cost of decoding the photo. Null when the bytes are not a
 * JPEG carrying one before its frame.
 */
export function readJpegPreview(bytes: Uint8Array): { offset: number; length: number } | null {
  return jpegWalk(bytes, (marker, at) => {
    if (marker === 0xda || isFrame(marker)) return null;
    if (marker !== 0xe1 || at + 10 > bytes.length || ascii(bytes, at + 4, 6) !== 'Exif\0\0') return undefined;
    const end = at + 2 + ((bytes[at + 2] << 8) | bytes[at + 3]);
    return end <= bytes.length ? previewInTiff(new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), at + 10, end) : null;
  });
}

/** The stored size and orientation of the first bytes of a file; null when it is none of the formats read here. */
export function readPictureHeader(bytes: Uint8Array): PictureHeader | null {
  const size = readPictureSize(bytes);
  return size && { ...size, orientation: readJpegOrientation(bytes) };
}

/** The header of a blob, read without decoding the picture; null when it is none of the formats read here. */
export async function pictureSizeOf(blob: Blob): Promise<PictureHeader | null> {
  try {
    return readPictureHeader(new Uint8Array(await blob.slice(0, HEADER_BYTES).arrayBuffer()));
  } catch {
    return null;
  }
}

function sized(width: number, height: number): ImageSize | null {
  return width > 0 && height > 0 ? { width, height } : null;
}

function ascii(bytes: Uint8Array, start: number, length: number): string {
  return String.fromCharCode(...bytes.subarray(start, start + length));
}

function webpSize(b: Uint8Array, view: DataView): ImageSize | null {
  switch (ascii(b, 12, 4)) {
    case 'VP8X':
      return b.length >= 30 ? sized(1 + (b[24] | (b[25] << 8) | (b[26] << 16)), 1 + (b[27] | (b[28] << 8) | (b[29] << 16))) : null;
    case 'VP8 ':
      return b.length >= 30 ? sized(view.getUint16(26, true) & 0x3fff, view.getUint16(28, true) & 0x3fff) : null;
    case 'VP8L': {
      if (b.length < 25) return null;
      const bits = view.getUint32(21, true);
      return sized(1 + (bits & 0x3fff), 1 + ((bits >>> 14) & 0x3fff));
    }
    default:
      return null;
  }
}

/** Start-of-frame markers: C0 to CF except DHT (C4), JPG (C8) and DAC (CC), which share the range. */
function isFrame(marker: number): boolean {
  return marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
}

/**
 * Walks a JPEG's markers in order, handing each one that carries a segment to `visit` until it
 * answers (undefined walks on). Null for bytes that are not a JPEG, that break its marker
 * structure, or that end, or reach the end-of-image marker, first.
 */
function jpegWalk<T>(bytes: Uint8Array, visit: (marker: number, at: number) => T | undefined): T | null {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let at = 2;
  while (at + 1 < bytes.length) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1];
    // A fill byte before a marker.
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    if (marker === 0xd9) return null;
    // Markers that stand alone, with no length: SOI, RST0 to RST7 and TEM.
    if (marker === 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      at += 2;
      continue;
    }
    const answer = visit(marker, at);
    if (answer !== undefined) return answer;
    if (at + 4 > bytes.length) return null;
    const length = (bytes[at + 2] << 8) | bytes[at + 3];
    if (length < 2) return null;
    at += 2 + length;
  }
  return null;
}

function exifOrientation(tiff: DataView): number | null {
  if (tiff.byteLength < 8) return null;
  const order = tiff.getUint16(0);
  if (order !== 0x4949 && order !== 0x4d4d) return null;
  const little = order === 0x4949;
  const ifd = tiff.getUint32(4, little);
  if (ifd + 2 > tiff.byteLength) return null;
  const count = tiff.getUint16(ifd, little);
  for (let k = 0; k < count; k++) {
    const entry = ifd + 2 + k * 12;
    if (entry + 12 > tiff.byteLength) return null;
    if (tiff.getUint16(entry, little) === 0x0112) {
      const value = tiff.getUint16(entry + 8, little);
      return value >= 1 && value <= 8 ? value : 1;
    }
  }
  return 1;
}

const JPEG_INTERCHANGE_FORMAT = 0x0201;
const JPEG_INTERCHANGE_FORMAT_LENGTH = 0x0202;

// The second directory of the TIFF block describes the embedded preview; its offsets count from the block's start.
function previewInTiff(view: DataView, tiff: number, end: number): { offset: number; length: number } | null {
  if (tiff + 8 > end) return null;
  const order = view.getUint16(tiff);
  if (order !== 0x4949 && order !== 0x4d4d) return null;
  const little = order === 0x4949;
  const u16 = (at: number) => view.getUint16(at, little);
  const u32 = (at: number) => view.getUint32(at, little);
  const directoryEnd = (at: number) => at + 2 + 12 * u16(at);
  const first = tiff + u32(tiff + 4);
  if (first + 2 > end || directoryEnd(first) + 4 > end) return null;
  const second = tiff + u32(directoryEnd(first));
  if (second === tiff || second + 2 > end || directoryEnd(second) > end) return null;
  let offset = 0;
  let length = 0;
  for (let entry = second + 2; entry < directoryEnd(second); entry += 12) {
    const tag = u16(entry);
    if (tag === JPEG_INTERCHANGE_FORMAT) offset = u32(entry + 8);
    if (tag === JPEG_INTERCHANGE_FORMAT_LENGTH) length = u32(entry + 8);
  }
  if (offset === 0 || length === 0 || tiff + offset + length > end) return null;
  return { offset: tiff + offset, length };
}
