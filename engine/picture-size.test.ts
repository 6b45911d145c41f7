import { describe, expect, test } from 'vitest';
import { withExifPreview } from './fixtures/exif-preview';
import { readJpegOrientation, readJpegPreview, readPictureSize } from './picture-size';

const u16be = (n: number) => [n >> 8, n & 255];
const u16le = (n: number) => [n & 255, n >> 8];
const u24le = (n: number) => [n & 255, (n >> 8) & 255, n >> 16];
const u32be = (n: number) => [n >>> 24, (n >> 16) & 255, (n >> 8) & 255, n & 255];
const u32le = (n: number) => u32be(n).reverse();
const text = (s: string) => [...s].map((c) => c.charCodeAt(0));

const png = [0x89, ...text('PNG\r\n\x1a\n'), ...u32be(13), ...text('IHDR'), ...u32be(20000), ...u32be(14000), 8, 6, 0, 0, 0];
const gif = [...text('GIF89a'), ...u16le(640), ...u16le(480), 0, 0, 0];
// SOI, an APP1 block that must be skipped, a DHT (0xC4, not a frame), then SOF2.
const jpeg = [0xff, 0xd8, 0xff, 0xe1, ...u16be(6), 1, 2, 3, 4, 0xff, 0xc4, ...u16be(4), 0, 0, 0xff, 0xc2, ...u16be(17), 8, ...u16be(14000), ...u16be(20000), 3, 0, 0, 0, 0, 0, 0];
const riff = (chunk: string, body: number[]) => [...text('RIFF'), ...u32le(4 + 8 + body.length), ...text('WEBP'), ...text(chunk), ...u32le(body.length), ...body];
const vp8x = riff('VP8X', [0x10, 0, 0, 0, ...u24le(16382), ...u24le(199), 0, 0]);
const vp8 = riff('VP8 ', [0, 0, 0, 0x9d, 0x01, 0x2a, ...u16le(1920), ...u16le(1200), 0, 0]);
// Lossless: 14 bits width - 1, 14 bits height - 1 after the 0x2f signature.
const vp8l = riff('VP8L', [0x2f, ...u32le((99 & 0x3fff) | ((49 & 0x3fff) << 14)), 0, 0, 0, 0]);
const sof0 = [0xff, 0xc0, ...u16be(11), 8, ...u16be(300), ...u16be(400), 1, 1, 0x11, 0];
// Fill bytes before a marker, then RST0 and TEM, which carry no length.
const jpegOdd = [0xff, 0xd8, 0xff, 0xff, 0xff, 0xd0, 0xff, 0x01, 0xff, 0xe0, ...u16be(4), 0, 0, ...sof0];

describe('picture size from the header', () => {
  test.each([
    ['png', png, { width: 20000, height: 14000 }],
    ['gif', gif, { width: 640, height: 480 }],
    ['jpeg past other blocks', jpeg, { width: 20000, height: 14000 }],
    ['webp extended', vp8x, { width: 16383, height: 200 }],
    ['webp lossy', vp8, { width: 1920, height: 1200 }],
    ['webp lossless', vp8l, { width: 100, height: 50 }],
    ['jpeg after fill bytes and standalone markers', jpegOdd, { width: 400, height: 300 }],
    ['jpeg JPG and DAC segments are no frame', [0xff, 0xd8, 0xff, 0xc8, ...u16be(4), 0, 0, 0xff, 0xcc, ...u16be(4), 0, 0, ...sof0], { width: 400, height: 300 }],
    ['a cut jpeg', jpeg.slice(0, 20), null],
    ['jpeg cut inside the frame', [0xff, 0xd8, ...sof0.slice(0, 8)], null],
    ['jpeg whose data starts before a frame', [0xff, 0xd8, 0xff, 0xda, ...u16be(4), 0, 0, ...sof0], null],
    ['jpeg that ends before a frame', [0xff, 0xd8, 0xff, 0xd9, ...sof0], null],
    ['jpeg with a broken marker', [0xff, 0xd8, 0x12, 0x34, ...sof0], null],
    ['jpeg with a zero width', [0xff, 0xd8, 0xff, 0xc0, ...u16be(11), 8, ...u16be(300), ...u16be(0), 1, 1, 0x11, 0], null],
    ['png with no IHDR first', [...png.slice(0, 12), ...text('IDAT'), ...png.slice(16)], null],
    ['png cut in its header', png.slice(0, 20), null],
    ['webp extended of exactly its header', vp8x.slice(0, 30), { width: 16383, height: 200 }],
    ['webp cut in its header', vp8.slice(0, 28), null],
    ['webp of another chunk', riff('ALPH', [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), null],
    ['a bitmap file', [...text('BM'), ...u32le(70), 0, 0, 0, 0, ...u32le(54), ...u32le(40), ...u32le(2), ...u32le(2)], null],
    ['not a picture', text('hello world, not a picture at all'), null],
    ['nothing', [], null],
  ])('%s', (_name, bytes, size) => {
    expect(readPictureSize(Uint8Array.from(bytes))).toEqual(size);
  });
});

// APP1 "Exif" with a TIFF header and IFD0 holding one entry, tag 0x0112 (SHORT, count 1).
function exifJpeg(little: boolean, orientation: number): number[] {
  const u16 = little ? u16le : u16be;
  const u32 = little ? u32le : u32be;
  const tiff = [...text(little ? 'II' : 'MM'), ...u16(42), ...u32(8), ...u16(1), ...u16(0x0112), ...u16(3), ...u32(1), ...u16(orientation), 0, 0, ...u32(0)];
  const app1 = [...text('Exif'), 0, 0, ...tiff];
  return [0xff, 0xd8, 0xff, 0xe1, ...u16be(app1.length + 2), ...app1, ...jpeg.slice(2)];
}

describe('JPEG orientation from the header', () => {
  test.each([
    ['little-endian 6', exifJpeg(true, 6), 6],
    ['big-endian 8', exifJpeg(false, 8), 8],
    ['no EXIF block', jpeg, 1],
    ['after standalone markers', [0xff, 0xd8, 0xff, 0xd0, ...exifJpeg(true, 5).slice(2)], 5],
    ['not a JPEG', png, null],
    ['cut inside the EXIF block', exifJpeg(true, 6).slice(0, 20), null],
  ])('%s', (_name, bytes, orientation) => {
    expect(readJpegOrientation(Uint8Array.from(bytes))).toBe(orientation);
  });
});

describe('the embedded preview of a JPEG', () => {
  // A start marker, a frame header of 16 x 8 and an end: enough for the reader, which stops at the frame.
  const PHOTO = Uint8Array.from([0xff, 0xd8, 0xff, 0xc0, 0, 11, 8, 0, 8, 0, 16, 1, 1, 0x11, 0, 0xff, 0xd9]);
  const PREVIEW = Uint8Array.from([0xff, 0xd8, 1, 2, 3, 4, 0xff, 0xd9]);
  const at = (bytes: Uint8Array, place: { offset: number; length: number } | null) => place && [...bytes.subarray(place.offset, place.offset + place.length)];

  test.each<[string, Uint8Array, number[] | null]>([
    ['little-endian', withExifPreview(PHOTO, PREVIEW), [...PREVIEW]],
    ['big-endian with an orientation', withExifPreview(PHOTO, PREVIEW, { orientation: 6, bigEndian: true }), [...PREVIEW]],
    ['no EXIF block', PHOTO, null],
    ['cut inside the EXIF block', withExifPreview(PHOTO, PREVIEW).subarray(0, 40), null],
    ['not a JPEG', Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0]), null],
  ])('the embedded preview of %s', (_label, bytes, preview) => {
    expect(at(bytes, readJpegPreview(bytes))).toEqual(preview);
  });

  test('a preview said to reach past its EXIF block is none', () => {
    const bytes = withExifPreview(PHOTO, PREVIEW);
    const view = new DataView(bytes.buffer);
    // The length entry of the second directory, little-endian, in the block that starts after the 10 bytes of segment head.
    const lengthEntry = 2 + 10 + 8 + 2 + 4 + 2 + 12 + 8;
    expect(view.getUint32(lengthEntry, true)).toBe(PREVIEW.length);
    view.setUint32(lengthEntry, 4096, true);
    expect(readJpegPreview(bytes)).toBeNull();
  });
});
