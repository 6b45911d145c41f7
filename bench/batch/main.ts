// Benchmark page: the batch runner on real photos, plus a per-step breakdown of one photo.
import { createCanvas, decodeImage, encodeOutput, getContext2d } from '../../engine/canvas';
import { fitLongEdge } from '../../engine/geometry';
import { rotateAndFlip } from '../../engine/pipeline';
import { normalizeOutput } from '../../engine/options';
import type { ProcessOptions } from '../../engine/records';
import { runBatch } from '../../engine/runner';

const options: ProcessOptions = { output: { format: 'image/webp', quality: 0.85, resize: { mode: 'longest', value: 1920 } } };

/** A 1000 x 1000 transparent PNG logo: a ring and a bar, so the stamp has real edges. */
async function makeLogo(): Promise<Blob> {
  const canvas = new OffscreenCanvas(1000, 1000);
  const c = canvas.getContext('2d')!;
  c.strokeStyle = '#ffffff';
  c.lineWidth = 120;
  c.beginPath();
  c.arc(500, 500, 380, 0, 2 * Math.PI);
  c.stroke();
  c.fillStyle = '#ff8800';
  c.fillRect(150, 440, 700, 120);
  return canvas.convertToBlob({ type: 'image/png' });
}

/** The workbench's tiled picture watermark, one copy of the batch record per file as the workbench hands them. */
function withLogo(logo: Blob, count: number): ProcessOptions[] {
  const batch: ProcessOptions = {
    ...options,
    watermark: { kind: 'image', image: logo, scale: 0.2, opacity: 0.5, layout: 'tile', margin: 48 },
  };
  return Array.from({ length: count }, () => ({ ...batch }));
}

async function loadPhotos(urls: string[]): Promise<File[]> {
  return Promise.all(
    urls.map(async (url, i) => new File([await (await fetch(url)).blob()], `photo-${i}.jpg`, { type: 'image/jpeg' })),
  );
}

async function batchSeconds(files: File[], runOptions: ProcessOptions | ProcessOptions[] = options): Promise<number> {
  const start = performance.now();
  const report = await runBatch(files, runOptions);
  const seconds = (performance.now() - start) / 1000;
  if (report.errors.length > 0 || report.results.length !== files.length) throw new Error(JSON.stringify(report.errors));
  return seconds;
}

/** Milliseconds per step for one photo on this thread, the same steps the pipeline takes. */
async function steps(file: File): Promise<Record<string, number>> {
  const out = normalizeOutput(options.output);
  const t: Record<string, number> = {};
  let mark = performance.now();
  const lap = (name: string) => {
    const now = performance.now();
    t[name] = (t[name] ?? 0) + now - mark;
    mark = now;
  };
  const bitmap = await decodeImage(file);
  lap('decode');
  const upright = rotateAndFlip(bitmap, undefined);
  bitmap.close();
  lap('copy');
  const size = fitLongEdge({ width: upright.width, height: upright.height }, 1920);
  const scaled = createCanvas(size.width, size.height);
  const c = getContext2d(scaled);
  c.imageSmoothingEnabled = true;
  c.imageSmoothingQuality = 'high';
  c.drawImage(upright, 0, 0, size.width, size.height);
  getContext2d(scaled).getImageData(0, 0, 1, 1); // wait for the draw to land
  lap('resize');
  await encodeOutput(scaled, out);
  lap('encode');
  const blob = await encodeOutput(scaled, out);
  mark = performance.now();
  await new Response(structuredClone(blob)).arrayBuffer();
  structuredClone(file);
  lap('clone');
  return t;
}

declare global {
  interface Window {
    benchLoad(urls: string[]): Promise<number>;
    benchRound(): Promise<number>;
    benchLogoRound(): Promise<number>;
    benchSteps(): Promise<Record<string, number>>;
  }
}

let files: File[] = [];
let logo: Blob;

window.benchLoad = async (urls) => {
  files = await loadPhotos(urls);
  logo = await makeLogo();
  await batchSeconds(files.slice(0, 4)); // warm-up: worker script, codecs
  await batchSeconds(files.slice(0, 4), withLogo(logo, 4));
  return navigator.hardwareConcurrency;
};
window.benchRound = () => batchSeconds(files);
window.benchLogoRound = () => batchSeconds(files, withLogo(logo, files.length));
window.benchSteps = () => steps(files[0]);
