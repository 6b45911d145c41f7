import { boxBlurPass } from '../../engine/stages/blur';
const W = 4000, H = 3000;
const src = new Uint8ClampedArray(W * H * 4);
let seed = 1; for (let i = 0; i < src.length; i++) { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; src[i] = seed >>> 24; }
const dst = new Uint8ClampedArray(src.length);
for (const r of [1, 50, 1, 50]) for (const h of [true, false]) {
  let best = Infinity;
  for (let k = 0; k < 3; k++) { const t = performance.now(); boxBlurPass(src, dst, W, H, r, h); best = Math.min(best, performance.now() - t); }
  console.log(r, h ? 'rows' : 'cols', (12 / (best / 1000)).toFixed(1), 'MP/s');
}
