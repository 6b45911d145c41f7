import { useEffect, useState } from 'react';
import { pictureSizeOf } from '../../engine/picture-size';
import { canMakeSmallPictures, displayWidth, requestSmallPicture } from './smallPicture';

/**
 * An object URL that shows the picture: of the file itself when it is cheap to show, otherwise of a copy
 * decoded at display size off the page thread, so a huge input never stalls the page. Revoked when the
 * file changes or the user goes away; null until made, and for a huge file the worker cannot decode.
 */
export function useDisplayPicture(file: Blob | null | undefined): string | null {
  const [shown, setShown] = useState<{ file: Blob; url: string } | null>(null);
  useEffect(() => {
    if (!file) {
      setShown(null);
      return;
    }
    let gone = false;
    let url: string | null = null;
    let withdraw = () => {};
    const show = (blob: Blob) => {
      url = URL.createObjectURL(blob);
      setShown({ file, url });
    };
    void pictureSizeOf(file).then((size) => {
      if (gone) return;
      const width = canMakeSmallPictures() ? displayWidth(size) : 0;
      if (width === 0) {
        show(file);
        return;
      }
      withdraw = requestSmallPicture(file, width, 'high', (picture) => {
        if (!gone && picture) show(picture);
      });
    });
    return () => {
      gone = true;
      withdraw();
      if (url) URL.revokeObjectURL(url);
    };
  }, [file]);
  return shown && file && shown.file === file ? shown.url : null;
}
