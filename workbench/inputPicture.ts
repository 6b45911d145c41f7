// The picture the page reads for an input file. A HEIC or HEIF file is converted to PNG once, when
// something first needs its pixels; the live render, the rail, the stage, the stitch and the run all
// share that one conversion. A conversion is forgotten when its file leaves the list.
import { useEffect, useState } from 'react';
import { convertHeicToPng, isHeicFile } from '../engine/heic';

const converted = new Map<File, Promise<File>>();

/** The file itself, or its PNG conversion; a failed conversion stays failed for that file. */
export function inputPicture(file: File): Promise<File> {
  if (!isHeicFile(file)) return Promise.resolve(file);
  let picture = converted.get(file);
  if (!picture) {
    picture = convertHeicToPng(file);
    // Each reader handles the failure; the kept promise must not count as unhandled.
    picture.catch(() => {});
    converted.set(file, picture);
  }
  return picture;
}

/** Drops the conversions of files that are no longer listed. */
export function keepInputPictures(listed: readonly File[]): void {
  const keep = new Set(listed);
  for (const file of converted.keys()) if (!keep.has(file)) converted.delete(file);
}

export interface InputPictureState {
  /** The picture to show; null until it is first wanted and made, or when it cannot be made. */
  picture: File | null;
  /** The conversion failed: the picture's place shows `error.heic`. */
  failed: boolean;
}

const NONE: InputPictureState = { picture: null, failed: false };

/** `inputPicture` for a component; nothing is converted while the picture is not `wanted`. */
export function useInputPicture(file: File | null | undefined, wanted = true): InputPictureState {
  const [state, setState] = useState<{ file: File; picture: File | null; failed: boolean } | null>(null);
  const direct = !!file && !isHeicFile(file);
  useEffect(() => {
    if (!file || !wanted || direct) return;
    let gone = false;
    inputPicture(file).then(
      (picture) => !gone && setState({ file, picture, failed: false }),
      () => !gone && setState({ file, picture: null, failed: true }),
    );
    return () => {
      gone = true;
      // Not held once its place no longer wants it: a converted picture of a photo is large.
      setState(null);
    };
  }, [file, wanted, direct]);
  // Other files are their own picture, at once.
  if (direct) return { picture: file, failed: false };
  if (!file || !state || state.file !== file) return NONE;
  return { picture: state.picture, failed: state.failed };
}
