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
  /** Speed at radius 50 over speed at radius 1, as the median of back-to-back pairs. */
  blurRatio: number;
}

type Work = (data: Uint8ClampedArray) => void;

/**
 * Best timing of each pass over `rounds` rounds, each on a fresh copy of the source. The passes
 * take turns within a round so that load from other processes hits them alike.
 */
function bestOf(source: Uint8ClampedArray, rounds: number, passes: Record<string, Work>): Timings {
  const fastest: Record<string, number> = {};
  const perRound: Record<string, number[]> = {};
  const data = new Uint8ClampedArray(source.length);
  const order = Object.entries(passes);
  for (let k = 0; k < rounds; k++) {
    // Alternate the order too, so no pass always follows the same neighbour.
    for (const [name, work] of k % 2 ? order.slice().reverse() : order) {
      data.set(source);
      const t0 = performance.now();
      work(data);
      const ms = performance.now() - t0;
      fastest[name] = Math.min(fastest[name] ?? Infinity, ms);
      (perRound[name] ??= []).push(ms);
    }
  }
  const mps: Record<string, number> = {};
  for (const [name, ms] of Object.entries(fastest)) mps[name] = MEGAPIXELS / (ms / 1000);
  return { mps, perRound };
}

interface Timings {
  mps: Record<string, number>;
  perRound: Record<string, number[]>;
}

/** Median over rounds of a / b, each pair timed back to back so both saw the same machine load. */
function pairedRatio(a: number[], b: number[]): number {
  const ratios = a.map((t, i) => t / b[i]).sort((x, y) => x - y);
  const mid = ratios.length >> 1;
  return ratios.length % 2 ? ratios[mid] : (ratios[mid - 1] + ratios[mid]) / 2;
}

const COLOUR = { brightness: 110, contrast: 120, saturation: 130, sepia: 20 };

export function runPixelBench(rounds = 9): PixelBench {
  const source = sourcePixels();
  const check = source.slice();
  applyColorAdjust(check, COLOUR);
  const { mps, perRound } = bestOf(source, rounds, {
    colour: (d) => applyColorAdjust(d, COLOUR),
    sharpen: (d) => applySharpen(d, WIDTH, HEIGHT, 50),
    blur1: (d) => boxBlur(d, WIDTH, HEIGHT, 1),
    blur50: (d) => boxBlur(d, WIDTH, HEIGHT, 50),
    pixelate: (d) => pixelateRegion(d, WIDTH, { x: 0, y: 0, width: WIDTH, height: HEIGHT }, 10),
  });
  return {
    colourMps: mps.colour,
    colourChecksum: checksum(check),
    sharpenMps: mps.sharpen,
    blur1Mps: mps.blur1,
    blur50Mps: mps.blur50,
    pixelateMps: mps.pixelate,
    blurRatio: pairedRatio(perRound.blur1, perRound.blur50),
  };
}
