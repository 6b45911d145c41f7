import { afterEach, describe, expect, test, vi } from 'vitest';
import { commands } from 'vitest/browser';
import { decodeImage, probeOrientationOption } from './canvas';
import orientedUrl from './fixtures/oriented-6.jpg?url';
import {
  BLUE,
  GREEN,
  RED,
  YELLOW,
  base64Of,
  checkerboard,
  near,
  quadrantColours,
  quadrants,
  readPixels,
  solid,
  type Rgba,
} from './fixtures/pictures';
import { processImage } from './pipeline';
import type { ProcessOptions, TransformOptions } from './records';

declare module 'vitest/browser' {
  interface BrowserCommands {
    exifTags(base64: string): Promise<Record<string, unknown>>;
  }
}

const png = (extra: Partial<ProcessOptions> = {}): ProcessOptions => ({ output: { format: 'image/png' }, ...extra });

async function orientedFile(): Promise<File> {
  const bytes = await (await fetch(orientedUrl)).blob();
  return new File([bytes], 'oriented-6.jpg', { type: 'image/jpeg' });
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('orientation', () => {
  // Stored 32 x 16 (red, green / blue, yellow) and tagged to turn 90 degrees clockwise.
  const upright: Rgba[] = [BLUE, RED, YELLOW, GREEN];

  test.each(['image/png', 'image/jpeg', 'image/webp'])('comes out upright as %s and carries no metadata', async (format) => {
    const result = await processImage(await orientedFile(), { output: { format } });
    expect([result.width, result.height]).toEqual([16, 32]);
    const pixels = await readPixels(result.blob);
    expect([pixels.width, pixels.height]).toEqual([16, 32]);
    quadrantColours(pixels).forEach((c, i) => expect(near(c, upright[i], 40), `quadrant ${i}: ${c}`).toBe(true));

    const tags = await commands.exifTags(await base64Of(result.blob));
    // The encoders may add their own colour profile; nothing of the input may come along.
    const leaked = Object.keys(tags).filter((k) => /^(EXIF|XMP|IPTC|MakerNotes):|:GPS|:Orientation$/.test(k));
    expect(leaked).toEqual([]);
  });

  test('the fixture really holds the tags the outputs must drop', async () => {
    const tags = await commands.exifTags(await base64Of(await orientedFile()));
    expect(tags).toMatchObject({ 'EXIF:Orientation': 6, 'EXIF:Model': 'Fixture Camera' });
    expect(Object.keys(tags).some((k) => k.includes(':GPS'))).toBe(true);
  });

  test('where from-image is refused the default decode is used and the picture is turned once', async () => {
    const refusing = vi.fn((source: ImageData, options: ImageBitmapOptions) =>
      options.imageOrientation === 'from-image'
        ? Promise.reject(new TypeError("The provided value 'from-image' is not a valid enum value"))
        : createImageBitmap(source, options),
    );
    const chosen = await probeOrientationOption(refusing);
    expect(chosen).toEqual({});
    // This engine's default applies the orientation too, as Chromium 102's does.
    const bitmap = await createImageBitmap(await orientedFile(), chosen);
    expect([bitmap.width, bitmap.height]).toEqual([16, 32]);
    bitmap.close();
    expect(await probeOrientationOption()).toEqual({ imageOrientation: 'from-image' });
  });
});

describe('geometry on real pixels', () => {
  // Source: 40 x 20, red, green / blue, yellow.
  test.each<[string, Partial<ProcessOptions>, [number, number], Rgba[]]>([
    ['no option beyond the format', {}, [40, 20], [RED, GREEN, BLUE, YELLOW]],
    ['mirrored left-right, then turned clockwise', { transform: { rotate: 90, flipH: true } }, [20, 40], [YELLOW, GREEN, BLUE, RED]],
    ['turned clockwise', { transform: { rotate: 90 } }, [20, 40], [BLUE, RED, YELLOW, GREEN]],
    ['half a turn', { transform: { rotate: 180 } }, [40, 20], [YELLOW, BLUE, GREEN, RED]],
    ['mirrored top-bottom', { transform: { flipV: true } }, [40, 20], [BLUE, YELLOW, RED, GREEN]],
    ['a free turn back undoes the turn', { transform: { rotate: 90, rotateFree: -90 } }, [40, 20], [RED, GREEN, BLUE, YELLOW]],
    ['crop of the top-right quadrant', { crop: { x: 0.5, y: 0, width: 0.5, height: 0.5 } }, [20, 10], [GREEN, GREEN, GREEN, GREEN]],
    ['crop, then turn', { crop: { x: 0, y: 0, width: 1, height: 0.5 }, transform: { rotate: 270 } }, [10, 40], [GREEN, GREEN, RED, RED]],
    ['resize to half', { output: { format: 'image/png', resize: { mode: 'percent', value: 50 } } }, [20, 10], [RED, GREEN, BLUE, YELLOW]],
    ['longest edge 10 on a turned picture', { transform: { rotate: 90 }, output: { format: 'image/png', resize: { mode: 'longest', value: 10 } } }, [5, 10], [BLUE, RED, YELLOW, GREEN]],
    ['maxEdge when no resize is in force', { output: { format: 'image/png', maxEdge: 20.9, resize: { mode: 'width', value: 0 } } }, [20, 10], [RED, GREEN, BLUE, YELLOW]],
    ['a resize in force makes maxEdge ignored', { output: { format: 'image/png', maxEdge: 10, resize: { mode: 'width', value: 80 } } }, [80, 40], [RED, GREEN, BLUE, YELLOW]],
  ])('%s', async (_label, extra, size, expected) => {
    const result = await processImage(await quadrants(40, 20), png(extra));
    const pixels = await readPixels(result.blob);
    expect([result.width, result.height, pixels.width, pixels.height]).toEqual([...size, ...size]);
    expect(quadrantColours(pixels)).toEqual(expected);
  });

  test.each<[string, ProcessOptions['output']]>([
    ['width equal to the picture', { format: 'image/png', resize: { mode: 'width', value: 9 } }],
    ['longest edge larger than the picture', { format: 'image/png', resize: { mode: 'longest', value: 1920 } }],
    ['percent 100', { format: 'image/png', resize: { mode: 'percent', value: 100 } }],
  ])('a resize to the same size does not resample: %s', async (_label, output) => {
    const input = await checkerboard(9, 7);
    const result = await processImage(input, { output });
    const [before, after] = [await readPixels(input), await readPixels(result.blob)];
    expect([after.width, after.height]).toEqual([9, 7]);
    expect(Array.from(after.data)).toEqual(Array.from(before.data));
  });

  test('a free turn leaves transparent corners, and a JPEG puts its background under them', async () => {
    const input = await solid(100, 100, '#ff0000');
    const free: TransformOptions = { rotateFree: 45 };
    const cases: [ProcessOptions['output'], Rgba][] = [
      [{ format: 'image/png' }, [0, 0, 0, 0]],
      [{ format: 'image/jpeg' }, [255, 255, 255, 255]],
      [{ format: 'image/jpeg', jpegBackground: '#0000ff' }, BLUE],
    ];
    for (const [output, corner] of cases) {
      const result = await processImage(input, { output, transform: free });
      expect([result.width, result.height]).toEqual([141, 141]);
      const pixels = await readPixels(result.blob);
      expect(near(pixels.at(2, 2), corner), `${output.format} corner ${pixels.at(2, 2)}`).toBe(true);
      expect(near(pixels.at(70, 70), RED), `${output.format} centre`).toBe(true);
    }
  });
});

describe('outputs', () => {
  const magic: [string, string, (b: Uint8Array) => boolean][] = [
    ['image/png', 'png', (b) => b[0] === 0x89 && String.fromCharCode(...b.subarray(1, 4)) === 'PNG'],
    ['image/jpeg', 'jpg', (b) => b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff],
    ['image/webp', 'webp', (b) => String.fromCharCode(...b.subarray(0, 4)) === 'RIFF' && String.fromCharCode(...b.subarray(8, 12)) === 'WEBP'],
  ];
  test.each(magic)('%s is really that format', async (format, ext, isFormat) => {
    const input = await quadrants(8, 8, 'holiday.photo.png');
    const result = await processImage(input, { output: { format, quality: 0.5 } });
    expect(isFormat(new Uint8Array(await result.blob.arrayBuffer()))).toBe(true);
    expect(result).toMatchObject({ name: `holiday.photo.${ext}`, sourceName: 'holiday.photo.png', originalSize: input.size, format, width: 8, height: 8 });
    expect(result.blob.type).toBe(format);
    expect(result.ico).toBeUndefined();
  });
});

describe('failures', () => {
  async function truncatedJpeg(): Promise<File> {
    const whole = await solid(64, 64, '#336699', 'cut.jpg', 'image/jpeg');
    return new File([whole.slice(0, 120)], 'cut.jpg', { type: 'image/jpeg' });
  }
  test.each<[string, () => Promise<File>]>([
    ['not an image', async () => new File(['just some words'], 'notes.txt', { type: 'text/plain' })],
    ['a zero-byte file', async () => new File([], 'empty.png', { type: 'image/png' })],
    ['a truncated JPEG', truncatedJpeg],
  ])('%s fails with the decoder message', async (_label, make) => {
    await expect(processImage(await make(), png())).rejects.toThrow(/^无法解码图片:.+/);
  });

  test('decodeImage reports the platform reason after the fixed text', async () => {
    const error = await decodeImage(new Blob(['x'])).then(
      () => null,
      (e: Error) => e,
    );
    expect(error?.message.startsWith('无法解码图片:')).toBe(true);
    expect(error!.message.length).toBeGreaterThan('无法解码图片:'.length);
  });

  // Every decoded bitmap must be closed, whether the file succeeds or fails after decoding.
  test.each<[string, ProcessOptions, RegExp | null]>([
    ['success', png({ crop: { x: 0, y: 0, width: 0.5, height: 0.5 } }), null],
    ['an encoder that cannot write the type', { output: { format: 'image/x-unknown' } }, /^编码为 image\/x-unknown 失败$/],
    ['a picture larger than a canvas allows', png({ output: { format: 'image/png', resize: { mode: 'width', value: 300000 } } }), /./],
  ])('bitmap closed on %s', async (_label, options, failure) => {
    const decoded: ImageBitmap[] = [];
    const real = globalThis.createImageBitmap.bind(globalThis);
    vi.spyOn(globalThis, 'createImageBitmap').mockImplementation((async (...args: Parameters<typeof createImageBitmap>) => {
      const bitmap = await real(...args);
      decoded.push(bitmap);
      return bitmap;
    }) as typeof createImageBitmap);
    const run = processImage(await quadrants(4, 4), options);
    if (failure) await expect(run).rejects.toThrow(failure);
    else await run;
    expect(decoded.length).toBeGreaterThan(0);
    for (const bitmap of decoded) expect(bitmap.width).toBe(0);
  });
});
