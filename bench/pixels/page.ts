// Runs in headless Chromium: the pixel stage on a 12-megapixel buffer.
import { boxBlur } from '../../engine/stages/blur';
import { applyColorAdjust, applySharpen } from '../../engine/stages/effects';
import { pixelateRegion } from '../../engine/stages/mosaic';

const WIDTH = 4000;
const HEIGHT = 3000;
const MEGAPIXELS = (WIDTH * HEIGHT) / 1e6;

// The same bytes and the same colour settings as the native reference.
function sourcePixels(): Uint8ClampedArray {
  const data = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
  let seed = 12345;
  for (let i = 0; i < data.length; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    data[i] = seed >>> 24;
  }
  return data;
}

function checksum(data: Uint8ClampedArray): number {
  let hash = 2166136261;
  for (let i = 0; i < data.length; i++) hash = Math.imul(hash ^ data[i], 16777619) >>> 0;
  return hash;
}

export interface PixelBench {
  colourMps: number;
  colourChecksum: number;
  sharpenMps: number;
  blur1Mps: number;
  blur50Mps: number;
  pixelateMps: number;
}

/** Best of `rounds` timings, each on a fresh copy of the source. */
function best(source: Uint8ClampedArray, rounds: number, work: (data: Uint8ClampedArray) => void): { mps: number; last: Uint8ClampedArray } {
  let fastest = Infinity;
  const data = new Uint8ClampedArray(source.length);
  for (let k = 0; k < rounds; k++) {
    data.set(source);
    const t0 = performance.now();
    work(data);
    fastest = Math.min(fastest, performance.now() - t0);
  }
  return { mps: MEGAPIXELS / (fastest / 1000), last: data };
}

export function runPixelBench(rounds = 5): PixelBench {
  const source = sourcePixels();
  const colour = best(source, rounds, (d) => applyColorAdjust(d, { brightness: 110, contrast: 120, saturation: 130, sepia: 20 }));
  return {
    colourMps: colour.mps,
    colourChecksum: checksum(colour.last),
    sharpenMps: best(source, rounds, (d) => applySharpen(d, WIDTH, HEIGHT, 50)).mps,
    blur1Mps: best(source, rounds, (d) => boxBlur(d, WIDTH, HEIGHT, 1)).mps,
    blur50Mps: best(source, rounds, (d) => boxBlur(d, WIDTH, HEIGHT, 50)).mps,
    pixelateMps: best(source, rounds, (d) => pixelateRegion(d, WIDTH, { x: 0, y: 0, width: WIDTH, height: HEIGHT }, 10)).mps,
  };
}
