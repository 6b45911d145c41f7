import { DEFAULT_QUALITY } from '../engine/options';
import type { MosaicOptions, ProcessOptions } from '../engine/records';
import { regionsOnPicture, type Frame } from './canvas/stageGeometry';
import type { FileEdit, MosaicEdit } from './edits';

export type WorkbenchMode = 'batch' | 'single';
export type EditorTool = 'compare' | 'crop' | 'mosaic' | 'watermark';

export interface BatchProgress {
  done: number;
  total: number;
  currentName: string;
}

/** The batch options at start: no resize, adjustment, watermark or rename. */
export const DEFAULT_OPTIONS: ProcessOptions = Object.freeze({
  output: { format: 'image/webp', quality: DEFAULT_QUALITY },
  transform: { rotate: 0, flipH: false, flipV: false },
}) as ProcessOptions;

/** A file's mosaic as the engine takes it: each region placed on the output picture, only the part on it. */
function mosaicOnPicture(mosaic: MosaicEdit, output: Frame): MosaicOptions {
  const { source: _source, ...settings } = mosaic;
  return { ...settings, regions: regionsOnPicture(mosaic, output) };
}

/** One file's options: the batch record with that file's crop, mosaic and placed watermark. */
export function optionsForFile(options: ProcessOptions, edit: FileEdit | undefined): ProcessOptions {
  const merged: ProcessOptions = { ...options };
  delete merged.crop;
  delete merged.mosaic;
  if (edit?.crop) merged.crop = edit.crop;
  if (edit?.mosaic) merged.mosaic = mosaicOnPicture(edit.mosaic, { crop: edit.crop ?? null, transform: options.transform ?? null });
  if (edit?.watermark) merged.watermark = edit.watermark;
  return merged;
}
