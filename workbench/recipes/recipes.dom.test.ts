import { describe, expect, test, vi } from 'vitest';
import type { ProcessOptions } from '../../engine/records';
import type { KeyValueStore } from '../../kit';
import { DAMAGED_OPTIONS } from './recipes-test-support';
import { dataUrlToBlob, deleteRecipe, loadRecipes, RECIPES_KEY, recipeOptions, saveRecipe, toStoredOptions } from './recipes';

function memoryStore(initial?: string): KeyValueStore & { value: string | null } {
  const store = {
    value: initial ?? null,
    getItem: (key: string) => (key === RECIPES_KEY ? store.value : null),
    setItem: (key: string, value: string) => {
      if (key === RECIPES_KEY) store.value = value;
    },
  };
  return store;
}

const base: ProcessOptions = { output: { format: 'image/webp', quality: 0.85 }, transform: { rotate: 0, flipH: false, flipV: false } };
const names = (store: KeyValueStore) => loadRecipes(store).map((r) => r.name);

describe('saving recipes', () => {
  test.each([
    { saves: ['  Web  '], names: ['Web'] },
    { saves: ['a', 'b', 'a'], names: ['b', 'a'] },
    { saves: ['a', 'b', ' b'], names: ['a', 'b'] },
    { saves: ['Web', 'web', 'WEB'], names: ['Web', 'web', 'WEB'] },
  ])('saves $saves give $names', async ({ saves, names: expected }) => {
    const store = memoryStore();
    for (const name of saves) await saveRecipe(name, base, store);
    expect(names(store)).toEqual(expected);
  });

  test('a saved recipe carries the options, its time and an id; saving again moves it to the end with the new options', async () => {
    const store = memoryStore();
    vi.spyOn(Date, 'now').mockReturnValue(1700000000000);
    await saveRecipe('thumbs', base, store);
    await saveRecipe('other', base, store);
    const list = await saveRecipe('thumbs', { ...base, output: { format: 'image/png' } }, store);
    vi.restoreAllMocks();
    expect(list.map((r) => r.name)).toEqual(['other', 'thumbs']);
    expect(list[1].savedAt).toBe(1700000000000);
    expect(list[1].id).toMatch(/^1700000000000-[0-9a-z]{0,6}$/);
    expect(recipeOptions(list[1])).toEqual({ ...base, output: { format: 'image/png' } });
    expect(JSON.parse(store.value!)).toEqual(list);
  });

  test('an image watermark comes back with the same bytes and type; a text watermark is stored unchanged', async () => {
    const store = memoryStore();
    const logo = new Uint8Array([137, 80, 78, 71, 0, 255, 1, 2, 3]);
    const image = new Blob([logo], { type: 'image/png' });
    await saveRecipe('logo', { ...base, watermark: { kind: 'image', image, scale: 0.3, opacity: 0.5, layout: 'tile', margin: 48 } }, store);
    const text = { kind: 'text', text: '@me', fontSize: 36, color: '#ffffff', opacity: 0.5, angle: -30, layout: 'tile', margin: 48 };
    await saveRecipe('text', { ...base, watermark: text }, store);
    const [withLogo, withText] = loadRecipes(store);
    expect(withLogo.options.watermark).toMatchObject({ kind: 'image', scale: 0.3, imageDataUrl: expect.stringMatching(/^data:image\/png;base64,/) });
    expect(withLogo.options.watermark).not.toHaveProperty('image');
    const back = recipeOptions(withLogo).watermark as { image: Blob; imageDataUrl?: string };
    expect(back).not.toHaveProperty('imageDataUrl');
    expect(back.image.type).toBe('image/png');
    expect(new Uint8Array(await back.image.arrayBuffer())).toEqual(logo);
    expect(withText.options.watermark).toEqual(text);
    expect(recipeOptions(withText)).toEqual({ ...base, watermark: text });
  });

  test('an image watermark without a picture is stored without one', async () => {
    const stored = await toStoredOptions({ ...base, watermark: { kind: 'image', image: null, scale: 0.2 } });
    expect(stored.watermark).toEqual({ kind: 'image', scale: 0.2 });
  });

  test('the list is read after the logo is converted, so a delete made meanwhile stays deleted', async () => {
    const store = memoryStore();
    await saveRecipe('old', base, store);
    const saving = saveRecipe('new', { ...base, watermark: { kind: 'image', image: new Blob([new Uint8Array(64)], { type: 'image/png' }) } }, store);
    deleteRecipe('old', store);
    await saving;
    expect(names(store)).toEqual(['new']);
  });

  test('entries a save or delete leaves alone are written back as stored, fields this version does not read included', async () => {
    const newer = '{"id":"1-n","name":"newer","savedAt":1,"options":{"output":{"format":"image/avif","speed":4},"grain":{"amount":3}},"pinned":true}';
    const stray = '{"note":"kept by hand"}';
    const store = memoryStore(`[${newer},{"id":"2-o","name":"old","savedAt":2,"options":{}},${stray}]`);
    const kept = () => JSON.parse(store.value!).filter((entry: { name?: string }) => entry.name !== 'added');
    await saveRecipe('added', base, store);
    expect(store.value).toContain(`[${newer},{"id":"2-o"`);
    expect(store.value).toContain(stray);
    expect(deleteRecipe('old', store).map((r) => r.name)).toEqual(['newer', 'added']);
    expect(store.value!.startsWith(`[${newer},${stray},{"id"`)).toBe(true);
    expect(kept()).toEqual([JSON.parse(newer), JSON.parse(stray)]);
  });

  test('a write the storage refuses throws and leaves the stored list as it was', async () => {
    const store = memoryStore();
    await saveRecipe('kept', base, store);
    const before = store.value;
    store.setItem = () => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
    await expect(saveRecipe('big', base, store)).rejects.toThrow('The quota has been exceeded.');
    expect(() => deleteRecipe('kept', store)).toThrow('The quota has been exceeded.');
    expect(store.value).toBe(before);
  });
});

describe('reading the stored list', () => {
  test.each([
    ['missing', undefined, []],
    ['empty', '', []],
    ['not JSON', '[{', []],
    ['null', 'null', []],
    ['an object', '{"name":"x","options":{}}', []],
    ['a number', '42', []],
    ['a text', '"recipes"', []],
    ['entries of every kind', '[null, 3, "x", [], {"name": 1, "options": {}}, {"name": "no options"}, {"name": "list", "options": []}, {"name": "ok", "options": {"output": {"format": "image/png"}}}]', ['ok']],
  ])('%s reads as %j', (_what, stored, expected) => {
    expect(names(memoryStore(stored))).toEqual(expected);
  });

  test.each(DAMAGED_OPTIONS)('a recipe with %s loads field by field over the defaults', (_what, options, loaded) => {
    const store = memoryStore(JSON.stringify([{ id: '1-a', name: 'damaged', savedAt: 1, options }]));
    const [recipe] = loadRecipes(store);
    expect(recipe.name).toBe('damaged');
    expect(recipeOptions(recipe)).toEqual(loaded);
  });

  test('storage that throws on reading reads as empty; the next save writes a clean list', async () => {
    const broken: KeyValueStore = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      setItem: () => {},
    };
    expect(loadRecipes(broken)).toEqual([]);
    const store = memoryStore('{"not":"a list"}');
    await saveRecipe('first', base, store);
    expect(JSON.parse(store.value!).map((r: { name: string }) => r.name)).toEqual(['first']);
  });
});

test.each([
  ['data:image/webp;base64,AAEC', 'image/webp', [0, 1, 2]],
  ['data:;base64,AAEC', 'image/png', [0, 1, 2]],
  ['data:image/jpeg,', 'image/jpeg', []],
])('dataUrlToBlob(%s)', async (text, type, bytes) => {
  const blob = dataUrlToBlob(text);
  expect(blob.type).toBe(type);
  expect([...new Uint8Array(await blob.arrayBuffer())]).toEqual(bytes);
});
