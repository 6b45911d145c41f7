// Every default of the processing records, and the one step that turns the options as given
// (fields absent, null, NaN or any text) into the resolved record the stages read.
import {
  clamp01,
  isAbsent,
  MESSAGES,
  trimSpace,
  type AdjustOptions,
  type FractionRect,
  type ImageWatermark,
  type MosaicOptions,
  type NormalizedOutput,
  type OutputOptions,
  type ProcessOptions,
  type RenameOptions,
  type ResizeMode,
  type TextWatermark,
  type TransformOptions,
  type Watermark,
  type WatermarkLayout,
} from './records';

export const DEFAULT_QUALITY = 0.85;
export const DEFAULT_JPEG_BACKGROUND = '#ffffff';
/** Gap between watermark tiles, in output pixels. */
export const DEFAULT_MARGIN = 24;
/** Centre of a point watermark, as a fraction of each side. */
export const DEFAULT_POINT = 0.5;
export const DEFAULT_FONT_FAMILY = 'sans-serif';
/** Width of a picture watermark as a fraction of the output width. */
export const DEFAULT_IMAGE_SCALE = 0.2;
export const DEFAULT_IMAGE_OPACITY = 0.5;
export const DEFAULT_PIXEL_SIZE = 10;
export const DEFAULT_BLUR_RADIUS = 8;
export const DEFAULT_START_INDEX = 1;
export const DEFAULT_PADDING = 3;

export const RESIZE_MODES: readonly ResizeMode[] = ['percent', 'width', 'height', 'longest'];

/** What a resize does: nothing, or a mode with a value greater than 0. */
export type ResizeRule = { mode: 'keep' } | { mode: ResizeMode; value: number };

export interface ResolvedOutput {
  /** As asked: a text other than the three `OutputFormat` types fails at encoding, after the pixel work. */
  format: string;
  quality: number;
  /** The resize in force, else the long-edge limit in force, else "keep". */
  resize: ResizeRule;
  /** Empty: no ICO file. */
  icoSizes: number[];
  jpegBackground: string;
}

export interface ResolvedTransform {
  rotate: number;
  rotateFree: number;
  flipH: boolean;
  flipV: boolean;
}

export type ResolvedAdjust = Required<{ [K in keyof AdjustOptions]: NonNullable<AdjustOptions[K]> }>;

export interface ResolvedPlacement {
  angle: number;
  layout: WatermarkLayout;
  margin: number;
  x: number;
  y: number;
}

export interface ResolvedTextWatermark extends ResolvedPlacement {
  kind: 'text';
  /** Already trimmed and never empty. */
  text: string;
  fontSize: number;
  color: string;
  opacity: number;
  fontFamily: string;
}

export interface ResolvedImageWatermark extends ResolvedPlacement {
  kind: 'image';
  /** Never empty. */
  image: Blob;
  scale: number;
  opacity: number;
}

export type ResolvedWatermark = { kind: 'none' } | ResolvedTextWatermark | ResolvedImageWatermark;

export type ResolvedRename =
  | { mode: 'none' }
  | {
      /** "base": any other mode text; the name is only cleaned. */
      mode: 'sequence' | 'prefix' | 'suffix' | 'base';
      prefix: string;
      suffix: string;
      startIndex: number;
      padding: number;
    };

export interface ResolvedMosaic {
  mode: 'pixelate' | 'blur';
  /** Rounded down, at least 2. */
  pixelSize: number;
  /** Rounded down, at least 1. */
  blurRadius: number;
  regions: FractionRect[];
}

export interface ResolvedOptions {
  output: ResolvedOutput;
  transform: ResolvedTransform;
  adjust: ResolvedAdjust;
  watermark: ResolvedWatermark;
  rename: ResolvedRename;
  /** The whole picture when no crop is set; every side clamped to 0..1. */
  crop: FractionRect;
  mosaic: ResolvedMosaic;
}

export const NEUTRAL_ADJUST: Readonly<ResolvedAdjust> = Object.freeze({
  brightness: 100,
  contrast: 100,
  saturation: 100,
  grayscale: false,
  sepia: 0,
  sharpen: 0,
  blur: 0,
  invert: false,
});

export const WHOLE_PICTURE: Readonly<FractionRect> = Object.freeze({ x: 0, y: 0, width: 1, height: 1 });

/** A number, or the fallback when it is absent or NaN. */
function numberOr(value: number | null | undefined, fallback: number): number {
  return isAbsent(value) || Number.isNaN(value) ? fallback : value;
}

/** Angles must be finite to turn anything; anything else turns nothing. */
function angleOf(value: number | null | undefined): number {
  return isAbsent(value) || !Number.isFinite(value) ? 0 : value;
}

export function normalizeQuality(quality: number | null | undefined, format: string): number {
  if (format === 'image/png') return 1;
  if (isAbsent(quality) || Number.isNaN(quality)) return DEFAULT_QUALITY;
  return Math.min(1, Math.max(0.01, quality));
}

export function normalizeOutput(output: OutputOptions): NormalizedOutput {
  // 0.5 rounds down to 0, which is no limit at all.
  const maxEdge = isAbsent(output.maxEdge) ? 0 : Math.floor(output.maxEdge);
  const resize = output.resize;
  const icoSizes = output.icoSizes;
  return {
    format: output.format,
    quality: normalizeQuality(output.quality, output.format),
    maxEdge: maxEdge > 0 ? maxEdge : null,
    resize: !isAbsent(resize) && resize.value > 0 ? resize : null,
    icoSizes: !isAbsent(icoSizes) && icoSizes.length > 0 ? icoSizes : null,
    jpegBackground: isAbsent(output.jpegBackground) ? DEFAULT_JPEG_BACKGROUND : output.jpegBackground,
  };
}

/** Any mode text other than the first three behaves as "longest". */
export function resizeMode(mode: string): ResizeMode {
  return (RESIZE_MODES as readonly string[]).includes(mode) ? (mode as ResizeMode) : 'longest';
}

export function resolveOutput(output: OutputOptions): ResolvedOutput {
  const n = normalizeOutput(output);
  let resize: ResizeRule = { mode: 'keep' };
  if (n.resize) resize = { mode: resizeMode(n.resize.mode), value: n.resize.value };
  else if (n.maxEdge !== null) resize = { mode: 'longest', value: n.maxEdge };
  return { format: n.format, quality: n.quality, resize, icoSizes: n.icoSizes ?? [], jpegBackground: n.jpegBackground };
}

export function resolveTransform(t: TransformOptions | null | undefined): ResolvedTransform {
  return { rotate: angleOf(t?.rotate), rotateFree: angleOf(t?.rotateFree), flipH: !!t?.flipH, flipV: !!t?.flipV };
}

/** Absent and NaN fields take their neutral values. */
export function resolveAdjust(a: AdjustOptions | null | undefined): ResolvedAdjust {
  if (isAbsent(a)) return { ...NEUTRAL_ADJUST };
  return {
    brightness: numberOr(a.brightness, NEUTRAL_ADJUST.brightness),
    contrast: numberOr(a.contrast, NEUTRAL_ADJUST.contrast),
    saturation: numberOr(a.saturation, NEUTRAL_ADJUST.saturation),
    grayscale: !!a.grayscale,
    sepia: numberOr(a.sepia, NEUTRAL_ADJUST.sepia),
    sharpen: numberOr(a.sharpen, NEUTRAL_ADJUST.sharpen),
    blur: numberOr(a.blur, NEUTRAL_ADJUST.blur),
    invert: !!a.invert,
  };
}

function resolvePlacement(wm: Watermark): ResolvedPlacement {
  return {
    angle: angleOf(wm.angle),
    layout: wm.layout === 'tile' ? 'tile' : 'point',
    margin: Math.max(0, numberOr(wm.margin, DEFAULT_MARGIN)),
    x: clamp01(wm.x ?? DEFAULT_POINT),
    y: clamp01(wm.y ?? DEFAULT_POINT),
  };
}

/**
 * "image" selects the picture form, any other kind is text. A picture watermark without a
 * picture fails here with its fixed message; a text that trims to nothing draws nothing.
 */
export function resolveWatermark(wm: Watermark | null | undefined): ResolvedWatermark {
  if (isAbsent(wm)) return { kind: 'none' };
  if (wm.kind === 'image') {
    const image = (wm as ImageWatermark).image;
    if (!image || image.size === 0) throw new Error(MESSAGES.noWatermarkImage);
    const picture = wm as ImageWatermark;
    return {
      kind: 'image',
      image,
      scale: clamp01(picture.scale ?? DEFAULT_IMAGE_SCALE),
      opacity: clamp01(picture.opacity ?? DEFAULT_IMAGE_OPACITY),
      ...resolvePlacement(wm),
    };
  }
  const text = wm as TextWatermark;
  const trimmed = trimSpace(text.text ?? '');
  if (!trimmed) return { kind: 'none' };
  return {
    kind: 'text',
    text: trimmed,
    fontSize: text.fontSize,
    color: text.color,
    opacity: clamp01(text.opacity ?? 0),
    fontFamily: text.fontFamily ?? DEFAULT_FONT_FAMILY,
    ...resolvePlacement(wm),
  };
}

export function resolveRename(rename: RenameOptions | null | undefined): ResolvedRename {
  if (isAbsent(rename)) return { mode: 'none' };
  const mode = rename.mode === 'sequence' || rename.mode === 'prefix' || rename.mode === 'suffix' ? rename.mode : 'base';
  return {
    mode,
    prefix: rename.prefix ?? '',
    suffix: rename.suffix ?? '',
    startIndex: numberOr(rename.startIndex, DEFAULT_START_INDEX),
    padding: numberOr(rename.padding, DEFAULT_PADDING),
  };
}

export function resolveMosaic(m: MosaicOptions | null | undefined): ResolvedMosaic {
  const pixelSize = Math.floor(numberOr(m?.pixelSize, DEFAULT_PIXEL_SIZE));
  const blurRadius = Math.floor(numberOr(m?.blurRadius, DEFAULT_BLUR_RADIUS));
  return {
    mode: m?.mode === 'blur' ? 'blur' : 'pixelate',
    pixelSize: pixelSize >= 2 ? pixelSize : 2,
    blurRadius: blurRadius >= 1 ? blurRadius : 1,
    regions: m?.regions ?? [],
  };
}

export function resolveCrop(crop: FractionRect | null | undefined): FractionRect {
  if (isAbsent(crop)) return { ...WHOLE_PICTURE };
  return { x: clamp01(crop.x), y: clamp01(crop.y), width: clamp01(crop.width), height: clamp01(crop.height) };
}

/**
 * The options of one file with every default applied, every value in its range and every
 * text choice narrowed to its members. Fails, before any pixel work, for a picture watermark
 * without a picture. Never changes its input.
 */
export function resolveOptions(options: ProcessOptions): ResolvedOptions {
  return {
    output: resolveOutput(options.output),
    transform: resolveTransform(options.transform),
    adjust: resolveAdjust(options.adjust),
    watermark: resolveWatermark(options.watermark),
    rename: resolveRename(options.rename),
    crop: resolveCrop(options.crop),
    mosaic: resolveMosaic(options.mosaic),
  };
}
