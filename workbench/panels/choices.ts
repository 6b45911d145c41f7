import type { AdjustOptions, ImageWatermark, OutputOptions, ProcessOptions, ResizeSpec, TextWatermark, TransformOptions } from '../../engine/records';

export const FORMAT_CHOICES = [
  { value: 'image/webp', label: 'WebP' },
  { value: 'image/jpeg', label: 'JPG' },
  { value: 'image/png', label: 'PNG' },
] as const;

export interface ResizePreset {
  value: string;
  key: string;
  spec: ResizeSpec | null;
}

export const RESIZE_PRESETS: readonly ResizePreset[] = [
  { value: 'none', key: 'resize.none', spec: null },
  { value: 'p50', key: 'resize.p50', spec: { mode: 'percent', value: 50 } },
  { value: 'p75', key: 'resize.p75', spec: { mode: 'percent', value: 75 } },
  { value: 'l1920', key: 'resize.l1920', spec: { mode: 'longest', value: 1920 } },
  { value: 'l1600', key: 'resize.l1600', spec: { mode: 'longest', value: 1600 } },
  { value: 'l1080', key: 'resize.l1080', spec: { mode: 'longest', value: 1080 } },
  { value: 'l750', key: 'resize.l750', spec: { mode: 'longest', value: 750 } },
  { value: 'custom', key: 'resize.custom', spec: { mode: 'longest', value: 1920 } },
];

export const RENAME_MODES = [
  { value: 'keep', key: 'rename.keep' },
  { value: 'sequence', key: 'rename.sequence' },
  { value: 'prefix', key: 'rename.prefix' },
  { value: 'suffix', key: 'rename.suffix' },
] as const;

export const ROTATIONS = [0, 90, 180, 270] as const;

export const ADJUST_PRESETS: readonly { key: string; adjust: AdjustOptions }[] = [
  { key: 'adjust.presetOriginal', adjust: {} },
  { key: 'adjust.presetBw', adjust: { grayscale: true, contrast: 110 } },
  { key: 'adjust.presetSepia', adjust: { sepia: 80, brightness: 103 } },
  { key: 'adjust.presetVivid', adjust: { saturation: 135, contrast: 108 } },
  { key: 'adjust.presetSoft', adjust: { brightness: 106, saturation: 90 } },
];

export const BATCH_TEXT_WATERMARK: Readonly<TextWatermark> = Object.freeze({
  kind: 'text',
  text: '@水印',
  fontSize: 36,
  color: '#ffffff',
  opacity: 0.5,
  angle: -30,
  layout: 'tile',
  margin: 48,
});

export const BATCH_IMAGE_WATERMARK: Readonly<ImageWatermark> = Object.freeze({
  kind: 'image',
  image: null,
  scale: 0.2,
  opacity: 0.5,
  layout: 'tile',
  margin: 48,
});

export const ICO_SIZES = [16, 32, 48, 256];

/**
 * The output record as the panels keep it: `customResize` remembers that the user chose the custom long
 * edge, so a value equal to a preset's still shows as custom after the panel is shown again. The engine
 * reads no such field.
 */
export interface PanelOutput extends OutputOptions {
  customResize?: boolean;
}

export function customResizeChosen(output: OutputOptions): boolean {
  return (output as PanelOutput).customResize === true;
}

/** The preset row a resize shows: "none" without one, the first row of equal mode and value, else "custom". */
export function resizePresetValue(resize: ResizeSpec | null | undefined): string {
  if (!resize) return 'none';
  const row = RESIZE_PRESETS.find((p) => p.spec && p.spec.mode === resize.mode && p.spec.value === resize.value);
  return row ? row.value : 'custom';
}

/** Whether the adjustment equals a preset: the same number of fields, each equal. */
export function isPresetActive(current: AdjustOptions | null | undefined, preset: AdjustOptions): boolean {
  const record = (current ?? {}) as Record<string, unknown>;
  const wanted = Object.entries(preset);
  return Object.keys(record).length === wanted.length && wanted.every(([key, value]) => record[key] === value);
}

/** A typed number, not clamped; an empty field gives `empty`. */
export function numberFromField(text: string, empty = 0): number {
  if (text.trim() === '') return empty;
  const value = Number(text);
  return Number.isNaN(value) ? empty : value;
}

export function withOutput(options: ProcessOptions, change: Partial<PanelOutput>, remove: (keyof PanelOutput)[] = []): ProcessOptions {
  const output: PanelOutput = { ...options.output, ...change };
  for (const key of remove) delete output[key];
  return { ...options, output };
}

export function withTransform(options: ProcessOptions, change: Partial<TransformOptions>, remove: (keyof TransformOptions)[] = []): ProcessOptions {
  const transform: TransformOptions = { rotate: 0, flipH: false, flipV: false, ...(options.transform ?? {}), ...change };
  for (const key of remove) delete transform[key];
  return { ...options, transform };
}

/** Slider and checkbox changes also store the three neutral values on first use. */
export function withAdjust(options: ProcessOptions, change: Partial<AdjustOptions>): ProcessOptions {
  return { ...options, adjust: { brightness: 100, contrast: 100, saturation: 100, ...(options.adjust ?? {}), ...change } };
}

export function without<K extends keyof ProcessOptions>(options: ProcessOptions, key: K): ProcessOptions {
  const next = { ...options };
  delete next[key];
  return next;
}
