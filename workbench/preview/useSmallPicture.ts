import { useEffect, useState } from 'react';
import { pictureSizeOf } from '../../engine/picture-size';
import type { ImageSize } from '../../engine/records';
import { uprightSize } from '../../engine/small-picture';
import { heldAsIs, type Held } from '../held';
import { canMakeSmallPictures, requestSmallPicture, type SmallPicturePriority } from './smallPicture';

export interface SmallPictureWish {
  /** Width to decode the picture at for its upright size as its header tells it; 0 shows the file as it is. */
  width: (size: ImageSize | null) => number;
  priority: SmallPicturePriority;
  /** Whether the picture is wanted now: its place is on screen or close to it. */
  near: boolean;
}

const NOT_SHOWN: SmallPictureState = { picture: null, unreadable: false };

export interface SmallPictureState {
  /** What to show: the file itself, or the copy made of it. */
  picture: Held | null;
  /** The HEIC or HEIF input could not be converted, so there is no picture to show. */
  unreadable: boolean;
}

/**
 * The picture to show: the file itself when it is cheap to show, otherwise a copy decoded at the wished
 * width off the page thread, so a huge input never stalls the page (a HEIC or HEIF input always takes that
 * way). Let go when the file changes, when it is no longer near or the user goes away; null until made,
 * while not near, and for a file the worker cannot decode. `width` should be a function that lives as long
 * as the module.
 */
export function useSmallPicture(file: Held | null | undefined, { width, priority, near }: SmallPictureWish): SmallPictureState {
  const [shown, setShown] = useState<{ file: Held; picture: Held | null; unreadable: boolean } | null>(null);
  useEffect(() => {
    const bytes = file?.blob;
    if (!file || !bytes || !near) return;
    let gone = false;
    let withdraw = () => {};
    const show = (picture: Held) => setShown({ file, picture, unreadable: false });
    void pictureSizeOf(bytes).then((header) => {
      if (gone) return;
      // A turned photo is shown a quarter turned from how it is stored.
      const asked = canMakeSmallPictures() ? width(header && uprightSize(header)) : 0;
      // A picture about the wished size costs no more shown as it is.
      if (asked === 0) {
        show(file);
        return;
      }
      withdraw = requestSmallPicture(bytes, asked, priority, ({ picture, unreadable }) => {
        if (gone) return;
        // A copy is kept with its file, so it lives as long as the file does.
        if (picture) show(heldAsIs(picture));
        else if (unreadable) setShown({ file, picture: null, unreadable: true });
      });
    });
    return () => {
      gone = true;
      withdraw();
      setShown(null);
    };
  }, [file, near, width, priority]);
  return shown && file && shown.file === file ? { picture: shown.picture, unreadable: shown.unreadable } : NOT_SHOWN;
}
