import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import {
  DECODER_IDLE_MS,
  DECODER_WORKERS,
  keepUnreadable,
  liveDecoders,
  requestHeicConversion,
  requestHeicPixels,
  requestHeicSmallPicture,
  setDecoderFactory,
  unreadableError,
  type HeicConversion,
} from './heic';
import { FakeDecoder } from './fixtures/fake-decoder';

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

const settled = <T,>(p: Promise<T>) => p.then((v) => ['ok', v] as const, (e: Error) => [e.constructor.name, e.message] as const);

describe('the decoder queue', () => {
  let restore = () => {};
  beforeEach(() => {
    vi.useFakeTimers();
    FakeDecoder.made = [];
    restore = setDecoderFactory(() => new FakeDecoder() as unknown as Worker);
  });
  afterEach(() => {
    restore();
    vi.runAllTimers();
    vi.useRealTimers();
  });

  const heic = (name: string) => new File([new Uint8Array(4)], name);

  test('runs a few at once, then what the user looks at, a run, and the rail, each in the order asked', async () => {
    const first = Array.from({ length: DECODER_WORKERS }, (_, i) => requestHeicConversion(heic(`busy${i}.heic`), 'rail'));
    const waiting = [
      requestHeicConversion(heic('rail-a.heic'), 'rail'),
      requestHeicConversion(heic('run-b.heic'), 'run'),
      requestHeicConversion(heic('view-c.heic'), 'view'),
      requestHeicConversion(heic('run-d.heic'), 'run'),
      requestHeicConversion(heic('rail-e.heic'), 'rail'),
    ];
    waiting[4].prioritize('view');
    expect(FakeDecoder.made).toHaveLength(DECODER_WORKERS);
    const started: string[] = [];
    for (let round = 0; round < first.length + waiting.length; round++) {
      const [decoder] = FakeDecoder.busy();
      started.push(...FakeDecoder.made.flatMap((d) => d.asked.map((a) => a.name)).filter((n) => !started.includes(n)));
      decoder.answer('png');
      await Promise.resolve();
      expect(FakeDecoder.busy().length).toBeLessThanOrEqual(DECODER_WORKERS);
    }
    started.push(...FakeDecoder.made.flatMap((d) => d.asked.map((a) => a.name)).filter((n) => !started.includes(n)));
    expect(started.slice(DECODER_WORKERS)).toEqual(['view-c.heic', 'rail-e.heic', 'run-b.heic', 'run-d.heic', 'rail-a.heic']);
    const png = await waiting[1].picture;
    expect([png.name, png.type, png.size]).toEqual(['run-b.png', 'image/png', 9]);
    expect(FakeDecoder.made).toHaveLength(DECODER_WORKERS);
  });

  // Each answer goes to the decoder busy with the conversion then.
  test.each([
    [['png'], ['ok', 'a.png'], false],
    [['unreadable', 'unreadable'], ['Error', 'unreadable'], true],
    [['unreadable', 'png'], ['ok', 'a.png'], true],
    [['decoder died'], ['DecoderFailure', 'decoder died'], true],
    [['not loaded'], ['DecoderFailure', 'not loaded'], true],
    [['crash'], ['DecoderFailure', 'the HEIC decoder stopped'], true],
    [['unreadable answer'], ['DecoderFailure', 'the HEIC decoder stopped'], true],
  ] as const)('answers %j settle the conversion as %j; the first worker is ended: %s', async (replies, outcome, ended) => {
    const conversion = requestHeicConversion(heic('a.heic'));
    for (const reply of replies) FakeDecoder.busy()[0].answer(reply);
    const result = await settled(conversion.picture);
    expect([result[0], result[0] === 'ok' ? (result[1] as File).name : result[1]]).toEqual(outcome);
    expect(FakeDecoder.made[0].ended).toBe(ended);
    // A refused picture is tried again in a decoder of its own.
    expect(FakeDecoder.made.length).toBe(replies.length);
    // The next conversion gets a working decoder either way.
    const next = requestHeicConversion(heic('b.heic'));
    FakeDecoder.busy()[0].answer('png');
    expect((await next.picture).name).toBe('b.png');
  });

  test.each(['error', 'messageerror'] as const)('a decoder with an %s event between conversions is ended and never asked again', async (event) => {
    const first = requestHeicConversion(heic('a.heic'));
    FakeDecoder.made[0].answer('png');
    await first.picture;
    FakeDecoder.made[0].die(event);
    expect(FakeDecoder.made[0].ended).toBe(true);
    const next = requestHeicConversion(heic('b.heic'));
    expect(FakeDecoder.made.map((d) => d.asked.map((a) => a.name))).toEqual([[], ['b.heic']]);
    FakeDecoder.made[1].answer('png');
    expect((await next.picture).name).toBe('b.png');
  });

  // Wanted by the view, its rail picture and a run: libheif is asked twice in all, then each fails.
  test.each([
    ['asked for all at once', false],
    ['the run and the rail asked after the first refusal', true],
  ])('a file libheif refuses (%s) fails every need for it after two decodes', async (_label, staggered) => {
    const broken = heic('broken.heic');
    const wants: (() => HeicConversion<unknown>)[] = [
      () => requestHeicConversion(broken, 'view'),
      () => requestHeicPixels(broken, 'run'),
      () => requestHeicSmallPicture(broken, 120, 'low', 'rail'),
    ];
    const needs = [wants[0]()];
    if (staggered) FakeDecoder.busy()[0].answer('unreadable');
    needs.push(...wants.slice(1).map((want) => want()));
    for (let round = 0; round < 10 && FakeDecoder.busy().length > 0; round++) FakeDecoder.busy()[0].answer('unreadable');
    const outcomes = await Promise.all(needs.map((need) => settled(need.picture)));
    expect(outcomes).toEqual(needs.map(() => ['Error', 'unreadable']));
    expect(FakeDecoder.made.reduce((decodes, d) => decodes + d.posted, 0)).toBe(2);
    expect(FakeDecoder.made.length).toBeLessThanOrEqual(2);
    // Known from now on: a later need fails without a decoder.
    expect((await settled(requestHeicConversion(broken, 'view').picture))[0]).toBe('Error');
    expect(FakeDecoder.busy()).toEqual([]);
  });

  // Decoders that converted other files may refuse for want of heap: only a decode in a fresh one decides.
  test.each([
    ['png', [['ok', 'Blob'], ['ok', 'big.png']], 4],
    ['unreadable', [['Error', 'unreadable'], ['Error', 'unreadable']], 3],
  ] as const)('two needs of a file refused side by side in used decoders get one retry in a fresh decoder; it answers %s', async (retry, outcomes, decodes) => {
    const others = [requestHeicConversion(heic('a.heic')), requestHeicConversion(heic('b.heic'))];
    for (const decoder of FakeDecoder.busy()) decoder.answer('png');
    await Promise.all(others.map((other) => other.picture));
    const big = heic('big.heic');
    const needs: HeicConversion<Blob>[] = [requestHeicSmallPicture(big, 120, 'low', 'rail'), requestHeicConversion(big, 'view')];
    const results = Promise.all(needs.map((need) => settled(need.picture)));
    const used = FakeDecoder.busy();
    expect(used.map((decoder) => decoder.asked.map((a) => a.name))).toEqual([['big.heic'], ['big.heic']]);
    for (const decoder of used) decoder.answer('unreadable');
    // The retry runs alone, in a decoder that has converted nothing else.
    expect(FakeDecoder.busy().map((decoder) => [FakeDecoder.made.indexOf(decoder), decoder.posted])).toEqual([[2, 1]]);
    FakeDecoder.busy()[0].answer(retry);
    // Once read, the other need is decoded for its own output.
    for (let round = 0; round < 3 && FakeDecoder.busy().length > 0; round++) FakeDecoder.busy()[0].answer('png');
    expect((await results).map(([kind, made]) => [kind, made instanceof File ? made.name : made instanceof Blob ? 'Blob' : made])).toEqual(outcomes);
    // Decodes of the photo: the two side by side, the retry, and after a read the other need's own.
    expect(FakeDecoder.made.reduce((sum, decoder) => sum + decoder.posted, 0) - others.length).toBe(decodes);
  });

  // Clear all or Remove while the photo is decoded: what is then found of it is not acted on.
  test.each([
    ['its retry in a fresh decoder', 1],
    ['its first decode in a used decoder', 0],
  ])('a need withdrawn during %s, its file no longer listed, is not decoded again nor remembered as unreadable', async (_label, refusedBefore) => {
    const others = [heic('a.heic'), heic('b.heic')];
    const converted = others.map((other) => requestHeicConversion(other));
    for (const decoder of FakeDecoder.busy()) decoder.answer('png');
    await Promise.all(converted.map((other) => other.picture));
    const big = heic('big.heic');
    keepUnreadable([...others, big]);
    const need = requestHeicConversion(big, 'view');
    for (let i = 0; i < refusedBefore; i++) FakeDecoder.busy()[0].answer('unreadable');
    expect(FakeDecoder.busy().map((decoder) => decoder.asked.map((a) => a.name))).toEqual([['big.heic']]);
    expect(need.withdraw()).toBe(false);
    keepUnreadable(others);
    FakeDecoder.busy()[0].answer('unreadable');
    expect(FakeDecoder.busy()).toEqual([]);
    expect(FakeDecoder.made.reduce((sum, decoder) => sum + decoder.posted, 0) - others.length).toBe(refusedBefore + 1);
    expect(await settled(need.picture)).toEqual(['Error', 'unreadable']);
    expect(unreadableError(big)).toBeUndefined();
  });

  test('a withdrawn conversion is never asked for; decoders end once idle and start again on the next need', async () => {
    const held = requestHeicConversion(heic('a.heic'));
    const waiting = Array.from({ length: DECODER_WORKERS }, (_, i) => requestHeicConversion(heic(`w${i}.heic`)));
    expect(waiting[DECODER_WORKERS - 1].withdraw()).toBe(true);
    expect(held.withdraw()).toBe(false);
    for (let i = 0; i < DECODER_WORKERS; i++) FakeDecoder.busy()[0].answer('png');
    expect(FakeDecoder.made.flatMap((d) => d.asked)).toEqual([]);
    expect(liveDecoders()).toBe(DECODER_WORKERS);
    vi.advanceTimersByTime(DECODER_IDLE_MS - 1);
    expect(liveDecoders()).toBe(DECODER_WORKERS);
    vi.advanceTimersByTime(1);
    expect(liveDecoders()).toBe(0);
    expect(FakeDecoder.made.every((d) => d.ended)).toBe(true);
    requestHeicConversion(heic('later.heic'));
    expect(liveDecoders()).toBe(1);
  });
});

describe('a decoder that cannot be had', () => {
  test.each([
    ['its worker cannot be made', null, 'DecoderFailure: worker script missing'],
    ['its worker dies before it ever answers', 'not started', 'DecoderFailure: the HEIC decoder did not start'],
    ['libheif does not load', 'not loaded', 'DecoderFailure: not loaded'],
  ] as const)('(%s) fails every file and is logged once', async (_label, reply, line) => {
    vi.resetModules();
    const heicModule = await import('./heic');
    FakeDecoder.made = [];
    const restore = heicModule.setDecoderFactory(() => {
      if (!reply) throw new Error('worker script missing');
      return new FakeDecoder() as unknown as Worker;
    });
    const lines: string[] = [];
    heicModule.setDecoderLog((failure) => lines.push(String(failure)));
    const failures: string[] = [];
    for (let i = 0; i < 3; i++) {
      const conversion = heicModule.requestHeicConversion(new File([new Uint8Array(4)], `IMG_${i}.HEIC`));
      if (reply) FakeDecoder.busy()[0].answer(reply);
      failures.push((await settled(conversion.picture))[0]);
    }
    restore();
    expect(failures).toEqual(['DecoderFailure', 'DecoderFailure', 'DecoderFailure']);
    expect(lines).toEqual([line]);
  });
});
