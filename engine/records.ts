// The engine's vocabulary: plain records that are copied whole into workers and back.
// Blobs and files are the platform's own Blob and File, which structured cloning copies.

export type OutputFormat = 'image/webp' | 'image/jpeg' | 'image/png';

export type ResizeMode = 'percent' | 'width' | 'height' | 'longest';

export interface ResizeSpec {
  /** Any other text behaves as "longest". */
  mode: ResizeMode | string;
  /** Percent for "percent", pixels otherwise; not greater than 0 means no resize. */
  value: number;
}

export interface OutputOptions {
  format: OutputFormat | string;
  quality?: number | null;
  resize?: ResizeSpec | null;
  maxEdge?: number | null;
  icoSizes?: number[] | null;
  jpegBackground?: string | null;
}

export interface TransformOptions {
  rotate?: number | null;
  rotateFree?: number | null;
  flipH?: boolean | null;
  flipV?: boolean | null;
}

export interface AdjustOptions {
  brightness?: number | null;
  contrast?: number | null;
  saturation?: number | null;
  grayscale?: boolean | null;
  sepia?: number | null;
  sharpen?: number | null;
  blur?: number | null;
  invert?: boolean | null;
}

export type WatermarkLayout = 'tile' | 'point';

export interface TextWatermark {
  kind: 'text' | string;
  text: string;
  fontSize: number;
  color: string;
  opacity: number;
  angle?: number | null;
  layout?: WatermarkLayout | string | null;
  margin?: number | null;
  x?: number | null;
  y?: number | null;
  fontFamily?: string | null;
}

export interface ImageWatermark {
  kind: 'image';
  image: Blob | null;
  scale?: number | null;
  opacity?: number | null;
  angle?: number | null;
  layout?: WatermarkLayout | string | null;
  margin?: number | null;
  x?: number | null;
  y?: number | null;
}

export type Watermark = TextWatermark | ImageWatermark;

export interface RenameOptions {
  mode: 'sequence' | 'prefix' | 'suffix' | string;
  prefix?: string | null;
  suffix?: string | null;
  startIndex?: number | null;
  padding?: number | null;
}

export interface FractionRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface MosaicOptions {
  mode: 'pixelate' | 'blur' | string;
  pixelSize?: number | null;
  blurRadius?: number | null;
  regions: FractionRect[];
}

export interface ProcessOptions {
  output: OutputOptions;
  transform?: TransformOptions | null;
  adjust?: AdjustOptions | null;
  watermark?: Watermark | null;
  rename?: RenameOptions | null;
  crop?: FractionRect | null;
  mosaic?: MosaicOptions | null;
}

export interface StitchOptions {
  direction: 'vertical' | 'horizontal' | string;
  gap: number;
  background: string;
  output: OutputOptions;
}

export interface ProcessResult {
  name: string;
  sourceName: string;
  originalSize: number;
  blob: Blob;
  width: number;
  height: number;
  format: string;
  ico?: Blob;
}

export interface BatchError {
  name: string;
  message: string;
}

export interface BatchReport {
  results: ProcessResult[];
  errors: BatchError[];
}

/** The runner's report: beside each result, the input it came from, counted in the order the inputs were given. */
export interface SourceReport extends BatchReport {
  inputs: number[];
}

export interface IcoEntry {
  size: number;
  png: Uint8Array;
}

export interface NormalizedOutput {
  format: string;
  quality: number;
  maxEdge: number | null;
  resize: ResizeSpec | null;
  icoSizes: number[] | null;
  jpegBackground: string;
}

export interface ImageSize {
  width: number;
  height: number;
}

export interface PixelRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The engine's fixed messages, shown as they are in every language. */
export const MESSAGES = {
  decodeFailed: '无法解码图片:',
  noContext: '无法创建 Canvas 2D 上下文',
  encodeFailed: (type: string) => `编码为 ${type} 失败`,
  noWatermarkImage: '图片水印未选择水印图片,请在面板中上传透明 PNG',
  icoEmpty: 'ICO 至少需要一个图标',
  stitchEmpty: '拼长图至少需要一张图片',
  workerFailed: 'Worker 处理失败:',
  canvasTooLarge: (width: number, height: number, limits: string) => `图片尺寸 ${width} x ${height} 超出画布上限:${limits}`,
  sideLimit: (side: number) => `每边最多 ${side} 像素`,
  areaLimit: (area: number) => `,面积须小于 ${area} 像素`,
  webpTooLarge: (width: number, height: number, side: number) => `WebP 每边最多 ${side} 像素,输出 ${width} x ${height} 超出上限`,
  encodedSizeWrong: (type: string, width: number, height: number) => `编码为 ${type} 的结果不是画布的 ${width} x ${height}`,
  unknownError: '未知错误',
} as const;

/** Halves to even: the store of a computed value into an 8-bit channel. */
export function roundHalfEven(value: number): number {
  const floor = Math.floor(value);
  const diff = value - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  return floor % 2 === 0 ? floor : floor + 1;
}

const EDGE_SPACE =
  '\\u0009-\\u000D\\u0020\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000\\uFEFF';
const TRIM_RE = new RegExp(`^[${EDGE_SPACE}]+|[${EDGE_SPACE}]+$`, 'g');

/** Removes the engine's white-space set from both ends. */
export function trimSpace(text: string): string {
  return text.replace(TRIM_RE, '');
}

export function isAbsent(value: unknown): value is null | undefined {
  return value === undefined || value === null;
}

export function clamp01(value: number): number {
  if (Number.isNaN(value)) return 0;
  return Math.min(1, Math.max(0, value));
}

/** Limited to 0..255 and not rounded; the 8-bit store rounds. */
export function clampByte(value: number): number {
  return Math.min(255, Math.max(0, value));
}

export function extensionForFormat(format: string): string {
  switch (format) {
    case 'image/png':
      return 'png';
    case 'image/jpeg':
      return 'jpg';
    case 'image/webp':
      return 'webp';
    default:
      return '';
  }
}

/** The message of a thrown value: an error's message, or the value as text. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}
