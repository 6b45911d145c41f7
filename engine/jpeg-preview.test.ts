import { expect, test } from 'vitest';
import { withExifPreview } from './fixtures/exif-preview';
import { readJpegPreview } from './jpeg-preview';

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
