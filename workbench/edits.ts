import type { FractionRect, MosaicOptions, Watermark } from '../engine/records';

/** Per-file refinements made in single-image mode; merged into that file's options at run time. */
export interface FileEdit {
  crop?: FractionRect;
  /**
   * Regions in fractions of the picture the crop makes. A region the crop leaves out reaches past that
   * picture and is kept, so widening or removing the crop brings it back; a run uses only the part inside.
   */
  mosaic?: MosaicOptions;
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
