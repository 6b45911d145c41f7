import { afterEach, describe, expect, test, vi } from 'vitest';

describe('isHeicFile', () => {
  test.each([
    ['IMG_0001.HEIC', '', true],
    ['photo.heif', '', true],
    ['photo.HeIf', 'application/octet-stream', true],
    ['photo.jpg', 'image/heic', true],
    ['photo.jpg', 'image/heif', true],
    ['photo.heic.bak', '', false],
    ['photo.jpg', 'image/heic-sequence', false],
    ['heic', '', false],
    ['photo.png', 'image/png', false],
  ])('%s (%s) is %s', async (name, type, expected) => {
    const { isHeicFile } = await import('./heic');
    expect(isHeicFile(new File([new Uint8Array(1)], name, { type }))).toBe(expected);
  }, 30_000);
});

describe('loading the decoder', () => {
  const factory = vi.fn();

  afterEach(() => {
    vi.doUnmock('libheif-js/libheif/libheif.js');
    vi.resetModules();
    factory.mockReset();
  });

  async function freshModule() {
    vi.resetModules();
    vi.doMock('libheif-js/libheif/libheif.js', () => ({ default: factory }));
    return import('./heic');
  }

  // A stand-in whose every conversion fails at once, so only the loading is exercised.
  const brokenLibheif = { heif_context_alloc: () => 0 };

  test('a failed load fails the call with its error and is tried again next time', async () => {
    const { convertHeicToPng } = await freshModule();
    factory.mockRejectedValueOnce(new Error('load failed')).mockResolvedValue(brokenLibheif);
    const file = new File([new Uint8Array(4)], 'a.heic');
    await expect(convertHeicToPng(file)).rejects.toThrow('load failed');
    await expect(convertHeicToPng(file)).rejects.toThrow('Could not create HEIF context');
    expect(factory).toHaveBeenCalledTimes(2);
  });

  test('calls that start during the load share it, and the loaded decoder is kept', async () => {
    const { convertHeicToPng } = await freshModule();
    factory.mockResolvedValue(brokenLibheif);
    const file = new File([new Uint8Array(4)], 'a.heic');
    const calls = [convertHeicToPng(file), convertHeicToPng(file), convertHeicToPng(file)];
    await Promise.allSettled(calls);
    await convertHeicToPng(file).catch(() => undefined);
    expect(factory).toHaveBeenCalledTimes(1);
  });

  test('a decoder instance that aborted is replaced on the next conversion', async () => {
    const { convertHeicToPng } = await freshModule();
    const trapping = {
      heif_context_alloc: () => {
        throw new Error('Aborted(OOM)');
      },
    };
    factory.mockResolvedValueOnce(trapping).mockResolvedValue(brokenLibheif);
    const file = new File([new Uint8Array(4)], 'a.heic');
    await expect(convertHeicToPng(file)).rejects.toThrow('Aborted(OOM)');
    await expect(convertHeicToPng(file)).rejects.toThrow('Could not create HEIF context');
    await expect(convertHeicToPng(file)).rejects.toThrow('Could not create HEIF context');
    expect(factory).toHaveBeenCalledTimes(2);
  });
});
