import { DEFAULT_QUALITY } from '../engine/options';
import type { FractionRect, MosaicOptions, ProcessOptions } from '../engine/records';
import { clipToPicture } from './canvas/stageGeometry';
import type { FileEdit } from './edits';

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

/** A file's regions as the engine takes them: only the part of each that its crop keeps. */
function mosaicOnPicture(mosaic: MosaicOptions): MosaicOptions {
  return { ...mosaic, regions: mosaic.regions.map(clipToPicture).filter((r): r is FractionRect => r !== null) };
}

/** One file's options: the batch record with that file's crop, mosaic and placed watermark. */
export function optionsForFile(options: ProcessOptions, edit: FileEdit | undefined): ProcessOptions {
  const merged: ProcessOptions = { ...options };
  delete merged.crop;
  delete merged.mosaic;
  if (edit?.crop) merged.crop = edit.crop;
  if (edit?.mosaic) merged.mosaic = mosaicOnPicture(edit.mosaic);
  if (edit?.watermark) merged.watermark = edit.watermark;
  return merged;
}
