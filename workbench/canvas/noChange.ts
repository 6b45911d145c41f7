import type { ProcessOptions } from '../../engine/records';
import { isIdentityAdjust } from '../../engine/stages/effects';
import type { FileEdit } from '../edits';

/** True when the options and the file's edit would hand back the picture unchanged (format and quality aside). */
export function isNoChange(options: ProcessOptions, edit: FileEdit | undefined): boolean {
  if (options.watermark || options.rename || options.output.resize || options.output.icoSizes) return false;
  if (!isIdentityAdjust(options.adjust ?? {})) return false;
  const t = options.transform;
  if (t && (t.rotate || t.rotateFree || t.flipH || t.flipV)) return false;
  // A placed watermark is drawn in place of the batch one, so it changes the picture as that would.
  if (edit?.crop || edit?.watermark) return false;
  return !(edit?.mosaic && edit.mosaic.regions.length > 0);
}
