// Named copies of the batch options, kept in the web view's local storage. Stored options are the
// ProcessOptions as JSON, with an image watermark's Blob carried as a data URL.
import type { ImageWatermark, ProcessOptions, TextWatermark } from '../../engine/records';
import { pageStorage, type KeyValueStore } from '../../kit/storage';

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

function isRecipeEntry(value: unknown): value is Recipe {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as { name?: unknown; options?: unknown };
  return typeof entry.name === 'string' && typeof entry.options === 'object' && entry.options !== null && !Array.isArray(entry.options);
}

/**
 * The stored list. Anything that is not a list reads as an empty one, and entries without a text name
 * and an options record are skipped, so a damaged value never reaches the panel.
 */
export function loadRecipes(store: KeyValueStore | undefined = pageStorage()): Recipe[] {
  let text: string | null;
  try {
    text = store ? store.getItem(RECIPES_KEY) : null;
  } catch {
    return [];
  }
  if (!text) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  return Array.isArray(parsed) ? parsed.filter(isRecipeEntry) : [];
}

// A refused write (storage full, disabled) is thrown to the caller, which tells the user.
function writeRecipes(store: KeyValueStore | undefined, list: Recipe[]): void {
  if (!store) throw new Error('local storage is not available');
  store.setItem(RECIPES_KEY, JSON.stringify(list));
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
  const list = [...loadRecipes(store).filter((recipe) => recipe.name !== trimmed), { id: recipeId(savedAt), name: trimmed, savedAt, options: stored }];
  writeRecipes(store, list);
  return list;
}

export function deleteRecipe(name: string, store: KeyValueStore | undefined = pageStorage()): Recipe[] {
  const list = loadRecipes(store).filter((recipe) => recipe.name !== name);
  writeRecipes(store, list);
  return list;
}

export function recipeOptions(recipe: Recipe): ProcessOptions {
  return fromStoredOptions(recipe.options);
}
