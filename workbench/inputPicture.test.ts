import { beforeEach, describe, expect, test, vi } from 'vitest';
import { DECODER_WORKERS } from '../engine/heic';
import { FakeDecoder } from '../engine/fixtures/fake-decoder';
import type { DecodedPicture } from '../engine/protocol';

// Each case starts with an empty queue and no conversions.
let heldConversions: typeof import('./inputPicture').heldConversions;
let holdInputPicture: typeof import('./inputPicture').holdInputPicture;
let keepInputPictures: typeof import('./inputPicture').keepInputPictures;
let holdRunPicture: typeof import('./inputPicture').holdRunPicture;
let requestSmallPicture: typeof import('./preview/smallPicture').requestSmallPicture;

const heic = (name: string) => new File([new Uint8Array(4)], name);
const asked = () => FakeDecoder.made.flatMap((d) => d.asked.map((a) => a.name));
const tick = () => new Promise((r) => setTimeout(r, 0));

describe('held input pictures', () => {
  beforeEach(async () => {
    vi.resetModules();
    FakeDecoder.made = [];
    (await import('../engine/heic')).setDecoderFactory(() => new FakeDecoder() as unknown as Worker);
    ({ heldConversions, holdInputPicture, holdRunPicture, keepInputPictures } = await import('./inputPicture'));
    ({ requestSmallPicture } = await import('./preview/smallPicture'));
  });

  test('holders of one file share a conversion, which is dropped once the last lets go', async () => {
    const file = heic('a.heic');
    const [first, second] = [holdInputPicture(file, 'rail'), holdInputPicture(file, 'view')];
    expect(asked()).toEqual(['a.heic']);
    FakeDecoder.busy()[0].answer('png');
    expect(await first.picture).toBe(await second.picture);
    first.release();
    first.release();
    expect(heldConversions()).toBe(1);
    second.release();
    expect(heldConversions()).toBe(0);
    // Needed again, it is made again.
    holdInputPicture(file, 'view').release();
    expect(asked()).toEqual(['a.heic']);
  });

  test('a conversion let go while it waits is never made; one let go while made is dropped when done', async () => {
    const making = Array.from({ length: DECODER_WORKERS }, (_, i) => holdInputPicture(heic(`busy${i}.heic`), 'run'));
    const waiting = holdInputPicture(heic('waits.heic'), 'rail');
    waiting.release();
    making[0].release();
    expect(heldConversions()).toBe(DECODER_WORKERS);
    for (const decoder of FakeDecoder.busy()) decoder.answer('png');
    await tick();
    expect(asked()).toEqual([]);
    expect(heldConversions()).toBe(DECODER_WORKERS - 1);
    making.forEach((h) => h.release());
    expect(heldConversions()).toBe(0);
  });

  // A picture libheif refuses is tried once more in a fresh decoder before it counts as unreadable.
  test.each([
    [['decoder died'], true],
    [['crash'], true],
    [['unreadable', 'unreadable'], false],
  ] as const)('after a failure (%j) the next need asks the decoder again: %s', async (failure, again) => {
    const file = heic('photo.heic');
    const first = holdInputPicture(file, 'view');
    for (const answer of failure) FakeDecoder.busy()[0].answer(answer);
    await expect(first.picture).rejects.toThrow();
    first.release();
    const second = holdInputPicture(file, 'view');
    await tick();
    expect(asked()).toEqual(again ? ['photo.heic'] : []);
    if (again) {
      FakeDecoder.busy()[0].answer('png');
      expect((await second.picture).blob?.name).toBe('photo.png');
    } else {
      await expect(second.picture).rejects.toThrow('unreadable');
      // Once the file leaves the list its failure is forgotten.
      keepInputPictures([]);
      holdInputPicture(file, 'view');
      expect(asked()).toEqual(['photo.heic']);
    }
    second.release();
  });

  test("a run's picture is made for it alone, as pixels; one let go while it waits is never made; an unreadable file fails at once", async () => {
    const file = heic('a.heic');
    const shown = holdInputPicture(file, 'view');
    const forRun = holdRunPicture(file);
    expect(asked()).toEqual(['a.heic', 'a.heic']);
    for (const decoder of FakeDecoder.busy()) decoder.answer('png');
    const made = (await forRun.picture) as DecodedPicture;
    expect([made.name, made.width, made.height, made.pixels.byteLength]).toEqual(['a.png', 3, 1, 12]);
    expect((await shown.picture).size).toBe(9);
    shown.release();
    forRun.release();

    const busy = Array.from({ length: DECODER_WORKERS }, (_, i) => holdRunPicture(heic(`busy${i}.heic`)));
    holdRunPicture(heic('waits.heic')).release();
    for (const decoder of FakeDecoder.busy()) decoder.answer('png');
    await tick();
    expect(asked()).toEqual([]);
    busy.forEach((h) => h.release());

    const bad = heic('bad.heic');
    const first = holdRunPicture(bad);
    FakeDecoder.busy()[0].answer('unreadable');
    FakeDecoder.busy()[0].answer('unreadable');
    await expect(first.picture).rejects.toThrow('unreadable');
    await expect(holdRunPicture(bad).picture).rejects.toThrow('unreadable');
    await expect(holdInputPicture(bad, 'view').picture).rejects.toThrow('unreadable');
    expect(asked()).toEqual([]);
  });

  test.each(['rail picture', 'shown picture', 'run picture'] as const)('a file found unreadable for its %s is decoded for nothing else', async (first) => {
    const file = heic('bad.heic');
    const needs: Record<typeof first, () => Promise<string>> = {
      'rail picture': () => new Promise((done) => requestSmallPicture(file, 40, 'idle', (o) => done(o.unreadable ? 'unreadable' : 'shown'))),
      'shown picture': () => holdInputPicture(file, 'view').picture.then(() => 'shown', (e: Error) => e.message),
      'run picture': () => holdRunPicture(file).picture.then(() => 'shown', (e: Error) => e.message),
    };
    const found = needs[first]();
    await tick();
    while (FakeDecoder.busy().length > 0) FakeDecoder.busy()[0].answer('unreadable');
    await found;
    const others = Object.entries(needs).filter(([name]) => name !== first);
    const outcomes = others.map(([, need]) => need());
    await tick();
    expect(asked()).toEqual([]);
    // The rail is told so, and a shown or run picture fails with the decoder's reason.
    expect(await Promise.all(outcomes)).toEqual(others.map(() => 'unreadable'));
  });

  test('other files are their own picture and hold nothing', async () => {
    const png = new File([new Uint8Array(4)], 'a.png', { type: 'image/png' });
    const held = holdInputPicture(png, 'run');
    expect((await held.picture).blob).toBe(png);
    expect(heldConversions()).toBe(0);
    expect(FakeDecoder.made).toEqual([]);
  });
});
