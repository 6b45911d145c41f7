// Named copies of the batch options, kept in the web view's local storage. Stored options are the
// ProcessOptions as JSON, with an image watermark's Blob carried as a data URL.
import type { ImageWatermark, ProcessOptions, TextWatermark } from '../../engine/records';
import { pageStorage, type KeyValueStore } from '../../kit/storage';
import { DEFAULT_OPTIONS } from '../options';
import { BATCH_TEXT_WATERMARK, FORMAT_CHOICES } from '../panels/choices';

export const RECIPES_KEY = 'morwick:recipes';

export type StoredImageWatermark = Omit<ImageWatermark, 'image'> & { imageDataUrl?: string };

export type StoredOptions = Omit<ProcessOptions, 'watermark'> & { watermark?: TextWatermark | StoredImageWatermark | null };

export interface Recipe {
  id: string;
  name: string;
  savedAt: number;
  options: StoredOptions;
}

export const WATERMARK_READ_ERROR = '读取水印图片失败';

export function watermarkToDataUrl(image: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error(WATERMARK_READ_ERROR)));
    reader.onerror = () => reject(new Error(WATERMARK_READ_ERROR));
    try {
      reader.readAsDataURL(image);
    } catch {
      reject(new Error(WATERMARK_READ_ERROR));
    }
  });
}

/** An image watermark without a chosen picture is stored without one; loading it shows the picture missing. */
export async function toStoredOptions(options: ProcessOptions): Promise<StoredOptions> {
  const watermark = options.watermark;
  if (!watermark || watermark.kind !== 'image') return JSON.parse(JSON.stringify(options)) as StoredOptions;
  const { image, ...rest } = watermark as ImageWatermark;
  const stored: StoredImageWatermark = image ? { ...rest, imageDataUrl: await watermarkToDataUrl(image) } : rest;
  return JSON.parse(JSON.stringify({ ...options, watermark: stored })) as StoredOptions;
}

export function fromStoredOptions(stored: StoredOptions): ProcessOptions {
  const watermark = stored.watermark;
  if (!watermark || watermark.kind !== 'image' || typeof (watermark as StoredImageWatermark).imageDataUrl !== 'string') {
    return stored as ProcessOptions;
  }
  const { imageDataUrl, ...rest } = watermark as StoredImageWatermark;
  return { ...stored, watermark: { ...rest, image: dataUrlToBlob(imageDataUrl!) } };
}

/** The MIME type named before the first ",", "image/png" when none; the rest Base64-decoded. */
export function dataUrlToBlob(text: string): Blob {
  const comma = text.indexOf(',');
  const head = comma >= 0 ? text.slice(0, comma) : text;
  const body = comma >= 0 ? text.slice(comma + 1) : '';
  const afterScheme = head.startsWith('data:') ? head.slice(5) : head;
  const type = afterScheme.split(';')[0] || 'image/png';
  const binary = atob(body);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type });
}

type Fields = Record<string, unknown>;
type FieldType = 'number' | 'string' | 'boolean';

function fieldsOf(value: unknown): Fields | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : null;
}

/** The listed fields that hold a value of their type; the others are left out, so their defaults apply. */
function pick(from: Fields, types: Record<string, FieldType>): Fields {
  const picked: Fields = {};
  for (const [key, type] of Object.entries(types)) {
    const value = from[key];
    if (typeof value === type) picked[key] = value;
  }
  return picked;
}

const PLACEMENT_FIELDS: Record<string, FieldType> = { angle: 'number', layout: 'string', margin: 'number', x: 'number', y: 'number' };

function readOutput(value: unknown): StoredOptions['output'] {
  const output = fieldsOf(value);
  if (!output) return { ...DEFAULT_OPTIONS.output };
  const format = FORMAT_CHOICES.some((choice) => choice.value === output.format) ? (output.format as string) : DEFAULT_OPTIONS.output.format;
  const read: Fields & { format: string } = { format, ...pick(output, { quality: 'number', maxEdge: 'number', jpegBackground: 'string', customResize: 'boolean' }) };
  const resize = fieldsOf(output.resize);
  if (resize && typeof resize.mode === 'string' && typeof resize.value === 'number') read.resize = { mode: resize.mode, value: resize.value };
  const icoSizes = Array.isArray(output.icoSizes) ? output.icoSizes.filter((size) => typeof size === 'number') : [];
  if (icoSizes.length > 0) read.icoSizes = icoSizes;
  return read as StoredOptions['output'];
}

function readWatermark(value: unknown): StoredOptions['watermark'] {
  const watermark = fieldsOf(value);
  if (watermark?.kind === 'image') {
    return { ...pick(watermark, { imageDataUrl: 'string', scale: 'number', opacity: 'number', ...PLACEMENT_FIELDS }), kind: 'image' };
  }
  if (watermark?.kind !== 'text') return undefined;
  const { text, fontSize, color, opacity } = BATCH_TEXT_WATERMARK;
  const read = pick(watermark, { text: 'string', fontSize: 'number', color: 'string', opacity: 'number', fontFamily: 'string', ...PLACEMENT_FIELDS });
  return { kind: 'text', text, fontSize, color, opacity, ...read } as TextWatermark;
}

/**
 * A recipe's options read field by field over the defaults: a record that is missing or of the wrong
 * type is left out (the output takes the starting one), as is a field of the wrong type, and a
 * watermark of a kind the program does not make. What the program stored comes back unchanged.
 */
export function readStoredOptions(value: unknown): StoredOptions {
  const stored = fieldsOf(value) ?? {};
  const read: Fields = { output: readOutput(stored.output) };
  const transform = fieldsOf(stored.transform);
  if (transform) read.transform = pick(transform, { rotate: 'number', rotateFree: 'number', flipH: 'boolean', flipV: 'boolean' });
  const adjust = fieldsOf(stored.adjust);
  if (adjust) {
    read.adjust = pick(adjust, {
      brightness: 'number',
      contrast: 'number',
      saturation: 'number',
      grayscale: 'boolean',
      sepia: 'number',
      sharpen: 'number',
      blur: 'number',
      invert: 'boolean',
    });
  }
  const watermark = readWatermark(stored.watermark);
  if (watermark) read.watermark = watermark;
  const rename = fieldsOf(stored.rename);
  if (rename && typeof rename.mode === 'string') {
    read.rename = { mode: rename.mode, ...pick(rename, { prefix: 'string', suffix: 'string', startIndex: 'number', padding: 'number' }) };
  }
  return read as StoredOptions;
}

function isRecipeEntry(value: unknown): value is Recipe {
  const entry = fieldsOf(value);
  return entry !== null && typeof entry.name === 'string' && fieldsOf(entry.options) !== null;
}

/** The stored entries as they were written; anything that is not a list reads as an empty one. */
function loadStoredEntries(store: KeyValueStore | undefined): unknown[] {
  let text: string | null;
  try {
    text = store ? store.getItem(RECIPES_KEY) : null;
  } catch {
    return [];
  }
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

// Entries without a text name and an options record are skipped, and every recipe's options are read
// over the defaults, so a damaged value never reaches the panels.
function recipesOf(entries: readonly unknown[]): Recipe[] {
  return entries.filter(isRecipeEntry).map((recipe) => ({ ...recipe, options: readStoredOptions(recipe.options) }));
}

/** The stored list as the panels use it. */
export function loadRecipes(store: KeyValueStore | undefined = pageStorage()): Recipe[] {
  return recipesOf(loadStoredEntries(store));
}

// Entries a change leaves alone go back exactly as they were stored: a field this version does not
// read (written by a newer one, or by hand) is kept. A refused write (storage full, disabled) is
// thrown to the caller.
function replaceEntries(store: KeyValueStore | undefined, name: string, added: Recipe[]): Recipe[] {
  if (!store) throw new Error('local storage is not available');
  const kept = loadStoredEntries(store).filter((entry) => fieldsOf(entry)?.name !== name);
  const entries = [...kept, ...added];
  store.setItem(RECIPES_KEY, JSON.stringify(entries));
  return recipesOf(entries);
}

function recipeId(now: number): string {
  return `${now}-${Math.random().toString(36).slice(2, 8)}`;
}

/**
 * Stores the options under the name (trimmed); a recipe of that name leaves its place for the end.
 * The list is read after the logo has been converted, so a delete made meanwhile is not undone.
 */
export async function saveRecipe(name: string, options: ProcessOptions, store: KeyValueStore | undefined = pageStorage()): Promise<Recipe[]> {
  const trimmed = name.trim();
  if (trimmed === '') throw new Error('a recipe needs a name');
  const stored = await toStoredOptions(options);
  const savedAt = Date.now();
  return replaceEntries(store, trimmed, [{ id: recipeId(savedAt), name: trimmed, savedAt, options: stored }]);
}

export function deleteRecipe(name: string, store: KeyValueStore | undefined = pageStorage()): Recipe[] {
  return replaceEntries(store, name, []);
}

export function recipeOptions(recipe: Recipe): ProcessOptions {
  return fromStoredOptions(recipe.options);
}
