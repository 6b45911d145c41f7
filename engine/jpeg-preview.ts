// The small JPEG that cameras and editors embed in a photo's EXIF block: a picture for a list at a
// fraction of the cost of decoding the photo.

/** Bytes to read from a file's start: the EXIF block is one segment of at most 64 KiB near it. */
export const PREVIEW_HEADER_BYTES = 128 * 1024;

const JPEG_INTERCHANGE_FORMAT = 0x0201;
const JPEG_INTERCHANGE_FORMAT_LENGTH = 0x0202;

/** Where in the file the embedded preview lies; null when the bytes are not a JPEG carrying one. */
export function readJpegPreview(bytes: Uint8Array): { offset: number; length: number } | null {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let i = 2;
  while (i + 4 <= bytes.length && bytes[i] === 0xff) {
    const marker = bytes[i + 1];
    // The frame or the scan begins: no EXIF block comes after that.
    if (marker === 0xda || (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)) return null;
    const length = view.getUint16(i + 2);
    const end = i + 2 + length;
    if (marker === 0xe1 && length >= 8 && end <= bytes.length && isExif(bytes, i + 4)) return previewInTiff(view, i + 10, end);
    i = end;
  }
  return null;
}

function isExif(bytes: Uint8Array, at: number): boolean {
  return String.fromCharCode(...bytes.subarray(at, at + 6)) === 'Exif\0\0';
}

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
