import { useCallback, useEffect, useRef, useState } from 'react';
import type { ImageSize } from '../../engine/records';
import { fittedWidth, makeFittedBitmap } from '../../engine/small-picture';
import type { Held } from '../held';
import { canMakeSmallPictures, keepSmallPictureWorker, requestFittedBitmap, type FittedBitmap } from '../preview/smallPicture';
import { useElementSize } from './useElementSize';
import { usePixelRatio } from './usePixelRatio';

export interface PictureViewProps {
  picture: Held | null;
  /** The picture's name for assistive technology, as an image's alternative text. */
  label: string;
  className?: string;
  /** Called with the picture's own upright size each time a new picture is drawn. */
  onSize?(size: ImageSize): void;
}

interface Drawn {
  picture: Held;
  size: ImageSize;
  width: number;
}

// The web engine keeps its decoded copy of every picture an image element showed until memory runs short,
// and decodes most formats whole. A canvas holds only the picture drawn on it, and gives it back when
// its size is set to nothing. It is drawn in two dimensions, not handed the bitmap: Chromium 102 keeps a
// bitmap-renderer canvas at the size it was first laid out with, so a picture of other proportions, or
// one drawn after the canvas was emptied, would be stretched over the whole box.
function draw(canvas: HTMLCanvasElement, bitmap: ImageBitmap): void {
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  canvas.getContext('2d')?.drawImage(bitmap, 0, 0);
  bitmap.close();
}

function release(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

/** Where no worker can make it: decoded on the page. */
function fittedOnPage(picture: Blob, fit: ImageSize, ready: (fitted: FittedBitmap | null) => void): () => void {
  let withdrawn = false;
  makeFittedBitmap(picture, fit, 'high').then(
    (fitted) => (withdrawn ? fitted.bitmap.close() : ready(fitted)),
    () => withdrawn || ready(null),
  );
  return () => {
    withdrawn = true;
  };
}

/**
 * The picture fitted into the element's box, keeping its proportions, drawn from a copy decoded at the
 * box's device-pixel size, off the page thread; made again when the box or the screen's pixel ratio grows
 * past it. The shown picture stays until the next is drawn, and when a larger copy of it cannot be made;
 * with no picture the canvas lets its bitmap go, and so when it goes.
 */
export function PictureView({ picture, label, className, onSize }: PictureViewProps) {
  const [measure, box] = useElementSize<HTMLCanvasElement>();
  const ratio = usePixelRatio();
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const drawn = useRef<Drawn | null>(null);
  // The picture last drawn (or found undecodable), remembered without holding it: until the one given
  // is, the view says it is busy.
  const [settledOn, setSettledOn] = useState<WeakRef<Held> | null>(null);
  const sizeListener = useRef(onSize);
  sizeListener.current = onSize;
  const fitWidth = Math.ceil(box.width * ratio);
  const fitHeight = Math.ceil(box.height * ratio);
  const shown = picture?.blob != null;

  // While a picture is on show, a picture looked at next is made without waiting for a worker to start.
  useEffect(() => (shown && canMakeSmallPictures() ? keepSmallPictureWorker() : undefined), [shown]);

  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    const blob = picture?.blob;
    if (!picture || !blob) {
      drawn.current = null;
      release(el);
      return;
    }
    if (fitWidth === 0 || fitHeight === 0) return;
    const fit = { width: fitWidth, height: fitHeight };
    const current = drawn.current;
    if (current && current.picture === picture && fittedWidth(current.size, fit) <= current.width) return;
    if (typeof createImageBitmap === 'undefined') return;
    const request = canMakeSmallPictures() ? requestFittedBitmap : fittedOnPage;
    return request(blob, fit, (fitted) => {
      setSettledOn(new WeakRef(picture));
      if (!fitted) {
        // A smaller copy of this picture is better than none; another picture's would be wrong.
        if (drawn.current?.picture === picture) return;
        drawn.current = null;
        release(el);
        return;
      }
      const isNew = drawn.current?.picture !== picture;
      draw(el, fitted.bitmap);
      drawn.current = { picture, size: fitted.size, width: el.width };
      if (isNew) sizeListener.current?.(fitted.size);
    });
  }, [picture, fitWidth, fitHeight]);

  useEffect(() => {
    const el = canvas.current;
    return () => {
      if (el) release(el);
    };
  }, []);

  const attach = useCallback(
    (el: HTMLCanvasElement | null) => {
      // Nothing is shown until a picture is drawn, not the canvas's default blank.
      if (el && el !== canvas.current) release(el);
      canvas.current = el;
      measure(el);
    },
    [measure],
  );

  const busy = shown && settledOn?.deref() !== picture;
  return <canvas ref={attach} className={className ? `picture ${className}` : 'picture'} role="img" aria-label={label} aria-busy={busy || undefined} />;
}
