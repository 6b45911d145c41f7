// Geometry of the single-image stage: fitting, pointer fractions, the ratio lock, and mapping rectangles
// between the original picture and the processed pictures made from it.
import { composeCrop } from '../../engine/geometry';
import { clamp01, type FractionRect, type ImageSize, type TransformOptions } from '../../engine/records';
import type { MarkedRegion, MosaicEdit } from '../edits';
import type { CropRatio } from './cropRatios';

/** A selection is drawn once both sides reach this; it is reported once both reach MIN_COMMIT. */
export const MIN_SHOWN = 0.005;
export const MIN_COMMIT = 0.02;

export interface FitBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

/** The picture fitted whole into the stage, keeping proportions, centred; none until both are measured. */
export function fitBox(natural: ImageSize, stage: ImageSize): FitBox | null {
  if (!(natural.width > 0 && natural.height > 0 && stage.width > 0 && stage.height > 0)) return null;
  const s = Math.min(stage.width / natural.width, stage.height / natural.height);
  const width = natural.width * s;
  const height = natural.height * s;
  return { left: (stage.width - width) / 2, top: (stage.height - height) / 2, width, height };
}

/** A pointer position as a fraction of the fitted picture; `origin` is the stage's content-box corner. */
export function pointerFraction(clientX: number, clientY: number, origin: Point, fit: FitBox): Point {
  return {
    x: clamp01((clientX - origin.x - fit.left) / fit.width),
    y: clamp01((clientY - origin.y - fit.top) / fit.height),
  };
}

const sign = (v: number) => (v < 0 ? -1 : 1);

/** The rectangle from anchor to point; a chosen ratio grows the shorter side until the pixels have that ratio. */
export function selectionShape(anchor: Point, point: Point, ratio: CropRatio, natural: ImageSize): FractionRect {
  let dx = point.x - anchor.x;
  let dy = point.y - anchor.y;
  if (ratio !== 'free') {
    const t = Number(ratio) * (natural.width > 0 ? natural.height / natural.width : 1);
    const ax = Math.abs(dx);
    const ay = Math.abs(dy);
    if (ax / (ay || 0.000001) > t) dy = (sign(dy) * ax) / (t || 0.000001);
    else dx = sign(dx) * ay * t;
  }
  return {
    x: clamp01(dx >= 0 ? anchor.x : anchor.x + dx),
    y: clamp01(dy >= 0 ? anchor.y : anchor.y + dy),
    width: clamp01(Math.abs(dx)),
    height: clamp01(Math.abs(dy)),
  };
}

/**
 * What a processed picture is made of: the part of the original it keeps and how that part is turned
 * and mirrored. Resizing scales both sides alike, so fractions do not see it.
 */
export interface Frame {
  crop: FractionRect | null;
  transform: TransformOptions | null;
}

export const ORIGINAL_FRAME: Frame = { crop: null, transform: null };

const FULL: FractionRect = { x: 0, y: 0, width: 1, height: 1 };

function angleOf(t: TransformOptions | null): number {
  return (t?.rotate ?? 0) + (t?.rotateFree ?? 0);
}

function cropOf(frame: Frame): FractionRect {
  const c = frame.crop;
  if (!c) return FULL;
  // As the engine reads it: each fraction clamped, the size at least a sliver.
  const x = clamp01(c.x);
  const y = clamp01(c.y);
  return { x, y, width: Math.max(1e-6, Math.min(clamp01(c.width), 1 - x) || 1e-6), height: Math.max(1e-6, Math.min(clamp01(c.height), 1 - y) || 1e-6) };
}

interface Turn {
  cos: number;
  sin: number;
  fh: number;
  fv: number;
  w: number;
  h: number;
  rw: number;
  rh: number;
}

function turnOf(t: TransformOptions | null, cropPixels: ImageSize): Turn {
  const a = (angleOf(t) * Math.PI) / 180;
  // Exact quarter turns, so fractions map back without drift.
  const round = (v: number) => (Math.abs(v) < 1e-12 ? 0 : Math.abs(Math.abs(v) - 1) < 1e-12 ? Math.sign(v) : v);
  const cos = round(Math.cos(a));
  const sin = round(Math.sin(a));
  const w = cropPixels.width;
  const h = cropPixels.height;
  return {
    cos,
    sin,
    fh: t?.flipH ? -1 : 1,
    fv: t?.flipV ? -1 : 1,
    w,
    h,
    rw: w * Math.abs(cos) + h * Math.abs(sin),
    rh: w * Math.abs(sin) + h * Math.abs(cos),
  };
}

// The engine mirrors first, then turns clockwise about the centre, and centres the result in its bounds.
function forward(p: Point, r: Turn): Point {
  const lx = (p.x - 0.5) * r.w * r.fh;
  const ly = (p.y - 0.5) * r.h * r.fv;
  return { x: (lx * r.cos - ly * r.sin) / r.rw + 0.5, y: (lx * r.sin + ly * r.cos) / r.rh + 0.5 };
}

function backward(p: Point, r: Turn): Point {
  const X = (p.x - 0.5) * r.rw;
  const Y = (p.y - 0.5) * r.rh;
  const lx = X * r.cos + Y * r.sin;
  const ly = -X * r.sin + Y * r.cos;
  return { x: (lx * r.fh) / r.w + 0.5, y: (ly * r.fv) / r.h + 0.5 };
}

function corners(rect: FractionRect): Point[] {
  const { x, y, width: w, height: h } = rect;
  return [
    { x, y },
    { x: x + w, y },
    { x, y: y + h },
    { x: x + w, y: y + h },
  ];
}

function bounds(points: Point[]): FractionRect {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

function cropPixels(crop: FractionRect, original: ImageSize): ImageSize {
  const W = original.width > 0 ? original.width : 1;
  const H = original.height > 0 ? original.height : 1;
  return { width: crop.width * W, height: crop.height * H };
}

/** A rectangle drawn on a processed picture, in fractions of its crop region before the turn (bounding box under a free angle). */
function toCropSpace(rect: FractionRect, frame: Frame, original: ImageSize): FractionRect {
  const turn = turnOf(frame.transform, cropPixels(cropOf(frame), original));
  return bounds(corners(rect).map((p) => backward(p, turn)));
}

/**
 * The crop that keeps what a selection framed on the shown picture: mapped back through the picture's own
 * turn and mirroring, then folded into the crop it was made with.
 */
export function cropFromSelection(selection: FractionRect, shown: Frame, original: ImageSize): FractionRect {
  return composeCrop(cropOf(shown), toCropSpace(selection, shown, original));
}

/** The part of a rectangle that lies on the picture, or null when none of it does. */
export function clipToPicture(rect: FractionRect): FractionRect | null {
  const x0 = Math.max(0, rect.x);
  const y0 = Math.max(0, rect.y);
  const x1 = Math.min(1, rect.x + rect.width);
  const y1 = Math.min(1, rect.y + rect.height);
  if (!(x1 - x0 > 1e-9 && y1 - y0 > 1e-9)) return null;
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}

function sameFrame(a: Frame, b: Frame): boolean {
  const ca = cropOf(a);
  const cb = cropOf(b);
  const ta = a.transform;
  const tb = b.transform;
  return (
    ca.x === cb.x && ca.y === cb.y && ca.width === cb.width && ca.height === cb.height &&
    angleOf(ta) === angleOf(tb) && !!ta?.flipH === !!tb?.flipH && !!ta?.flipV === !!tb?.flipV
  );
}

/**
 * A rectangle on the picture made with `from`, placed on the picture made with `to` so that it covers the
 * same pixels of the original; it may reach past that picture.
 */
export function moveRect(rect: FractionRect, from: Frame, to: Frame, original: ImageSize): FractionRect {
  if (sameFrame(from, to)) return rect;
  const fromCrop = cropOf(from);
  const toCrop = cropOf(to);
  const fromTurn = turnOf(from.transform, cropPixels(fromCrop, original));
  const toTurn = turnOf(to.transform, cropPixels(toCrop, original));
  return bounds(
    corners(rect).map((p) => {
      const inCrop = backward(p, fromTurn);
      const ox = fromCrop.x + inCrop.x * fromCrop.width;
      const oy = fromCrop.y + inCrop.y * fromCrop.height;
      return forward({ x: (ox - toCrop.x) / toCrop.width, y: (oy - toCrop.y) / toCrop.height }, toTurn);
    }),
  );
}

/** `moveRect` clipped to the picture made with `to`, or null when it falls wholly outside. */
export function mapRect(rect: FractionRect, from: Frame, to: Frame, original: ImageSize): FractionRect | null {
  return clipToPicture(moveRect(rect, from, to, original));
}

function turnsOrMirrors(t: TransformOptions | null): t is TransformOptions {
  return !!t && (angleOf(t) % 360 !== 0 || !!t.flipH || !!t.flipV);
}

/**
 * A selection on the shown picture as a region the file keeps (`MarkedRegion`): moved onto the whole
 * source under the same turn, which a crop only shifts and scales, and tagged with that turn.
 */
export function markRegion(selection: FractionRect, shown: Frame, original: ImageSize): MarkedRegion {
  const { x, y, width, height } = moveRect(selection, shown, { crop: null, transform: shown.transform }, original);
  return turnsOrMirrors(shown.transform) ? { x, y, width, height, transform: { ...shown.transform } } : { x, y, width, height };
}

/**
 * The file's regions on the picture made with `to`, each clipped to it; those wholly outside are left out.
 * Under another free angle a region becomes the bounding box of its turned rectangle, so it still covers
 * all it was marked over.
 */
export function regionsOnPicture(mosaic: MosaicEdit, to: Frame): FractionRect[] {
  const original = mosaic.source ?? { width: 0, height: 0 };
  return mosaic.regions
    .map((region) => mapRect(region, { crop: null, transform: region.transform ?? null }, to, original))
    .filter((r): r is FractionRect => r !== null);
}
