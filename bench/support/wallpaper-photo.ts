// The benchmarks' large photo: a system wallpaper scaled up and encoded as JPEG in the page.
import { copyFile, readdir, readFile, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright';

const WALLPAPERS = '/usr/share/wallpapers';

/** Every 2560x1600 system wallpaper, in name order. */
export async function wallpapers(): Promise<string[]> {
  const found: string[] = [];
  for (const name of (await readdir(WALLPAPERS)).sort()) {
    const path = join(WALLPAPERS, name, 'contents/images/2560x1600.jpg');
    if (existsSync(path)) found.push(path);
  }
  if (found.length === 0) throw new Error('no wallpapers: install plasma-workspace-wallpapers');
  return found;
}

export async function wallpaper(): Promise<string> {
  return (await wallpapers())[0];
}

/** `count` photos in `dir`, "photo-<i>.jpg" with `digits` digits; fewer wallpapers than photos repeat under distinct names. */
export async function wallpaperCopies(dir: string, count: number, digits: number): Promise<string[]> {
  const found = await wallpapers();
  const copies: string[] = [];
  for (let i = 0; i < count; i++) {
    const target = join(dir, `photo-${String(i).padStart(digits, '0')}.jpg`);
    await copyFile(found[i % found.length], target);
    copies.push(target);
  }
  return copies;
}

/** Writes `source` scaled to width × height as a JPEG at `target`; `smoothing` sets the canvas's scaling quality. */
export async function scaledPhoto(
  page: Page,
  source: string,
  target: string,
  size: { width: number; height: number; smoothing?: ImageSmoothingQuality },
): Promise<void> {
  const base64 = (await readFile(source)).toString('base64');
  const out = await page.evaluate(
    async ({ base64, width, height, smoothing }) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
      const canvas = new OffscreenCanvas(width, height);
      const ctx = canvas.getContext('2d')!;
      if (smoothing) ctx.imageSmoothingQuality = smoothing;
      ctx.drawImage(bitmap, 0, 0, width, height);
      const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.92 });
      const data = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(text);
    },
    { base64, width: size.width, height: size.height, smoothing: size.smoothing ?? null },
  );
  await writeFile(target, Buffer.from(out, 'base64'));
}
