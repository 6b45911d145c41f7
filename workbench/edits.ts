import type { FractionRect, ImageSize, MosaicOptions, TransformOptions, Watermark } from '../engine/records';

/**
 * A mosaic region as a file keeps it: fractions of the whole upright source (no crop) as it was turned and
 * mirrored when the region was marked. A crop never moves it; a later turn or mirroring moves it from there.
 */
export interface MarkedRegion extends FractionRect {
  /** The turn and mirroring the region was marked under; absent: the upright source as it is. */
  transform?: TransformOptions;
}

/** The engine's mosaic settings with regions the file keeps; a run places them on its output picture. */
export interface MosaicEdit extends Omit<MosaicOptions, 'regions'> {
  regions: MarkedRegion[];
  /** The upright source's size the regions were marked on: a free angle turns them by its proportions. */
  source?: ImageSize;
}

/** Per-file refinements made in single-image mode; merged into that file's options at run time. */
export interface FileEdit {
  crop?: FractionRect;
  /** A region the crop or a turn leaves out is kept, so it comes back; a run uses only the part on its picture. */
  mosaic?: MosaicEdit;
  /** A placed watermark ("point" layout) that replaces the batch watermark for this file. */
  watermark?: Watermark;
}

/** File position in the list (0-based) to its refinements; positions without refinements have no entry. */
export type EditMap = ReadonlyMap<number, FileEdit>;

export const EMPTY_EDITS: EditMap = new Map();

export function hasRefinement(edit: FileEdit | undefined): boolean {
  return !!edit && (!!edit.crop || !!edit.mosaic || !!edit.watermark);
}

/** Drops entry i and moves every entry above it one position down. */
export function removeEditAt(edits: EditMap, index: number): EditMap {
  const next = new Map<number, FileEdit>();
  edits.forEach((edit, pos) => {
    if (pos < index) next.set(pos, edit);
    else if (pos > index) next.set(pos - 1, edit);
  });
  return next;
}

/** Lays the given fields over the entry at index; a field given as absent clears it. */
export function mergeEdit(edits: EditMap, index: number, partial: Partial<FileEdit>): EditMap {
  const merged: FileEdit = { ...(edits.get(index) ?? {}) };
  for (const key of ['crop', 'mosaic', 'watermark'] as const) {
    if (!(key in partial)) continue;
    const value = partial[key];
    if (value === undefined || value === null) delete merged[key];
    else (merged as Record<string, unknown>)[key] = value;
  }
  const next = new Map(edits);
  if (hasRefinement(merged)) next.set(index, merged);
  else next.delete(index);
  return next;
}

/** The selection after the file at `removed` left a list of `countBefore` files. */
export function selectionAfterRemoval(selected: number | null, removed: number, countBefore: number): number | null {
  if (selected === null) return null;
  const remaining = countBefore - 1;
  if (selected === removed) return remaining === 0 ? null : Math.min(selected, remaining - 1);
  return selected > removed ? selected - 1 : selected;
}
