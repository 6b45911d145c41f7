import { useEffect, useRef, useState, type RefObject } from 'react';
import { pictureSizeOf } from '../../engine/picture-size';
import { canMakeSmallPictures, requestSmallPicture, thumbWidth } from '../preview/smallPicture';
import { useObjectUrl } from '../useObjectUrl';

/** How far outside the rail's visible area a row already gets its picture. */
const NEAR_MARGIN = '300px 0px';

/** The file's picture; files that are not images get an empty placeholder and no object URL. */
export function FileThumb({ file }: { file: File }) {
  const isImage = file.type.startsWith('image/');
  if (!isImage) return <span className="file-thumb" aria-hidden="true" />;
  return canMakeSmallPictures() && typeof IntersectionObserver !== 'undefined' ? <SmallThumb file={file} /> : <WholeThumb file={file} />;
}

function WholeThumb({ file }: { file: File }) {
  const url = useObjectUrl(file);
  if (!url) return <span className="file-thumb" aria-hidden="true" />;
  return <img className="file-thumb" src={url} alt="" decoding="async" />;
}

// Holds a picture only while its row is near the visible area, and then a small one, not the input.
function SmallThumb({ file }: { file: File }) {
  const element = useRef<HTMLImageElement>(null);
  const near = useNearView(element);
  const [shown, setShown] = useState<{ file: File; url: string } | null>(null);

  useEffect(() => {
    if (!near) return;
    let gone = false;
    let url: string | null = null;
    let withdraw = () => {};
    const show = (picture: Blob) => {
      url = URL.createObjectURL(picture);
      setShown({ file, url });
    };
    void pictureSizeOf(file).then((size) => {
      if (gone) return;
      const width = thumbWidth(size);
      // A picture about the thumbnail's size costs no more shown as it is.
      if (width === 0) {
        show(file);
        return;
      }
      withdraw = requestSmallPicture(file, width, 'medium', (picture) => {
        if (!gone && picture) show(picture);
      });
    });
    return () => {
      gone = true;
      withdraw();
      if (url) URL.revokeObjectURL(url);
      setShown(null);
    };
  }, [file, near]);

  const src = shown && shown.file === file ? shown.url : undefined;
  return <img ref={element} className="file-thumb" src={src} alt="" decoding="async" />;
}

function scrollParent(node: Element): Element | null {
  for (let el = node.parentElement; el; el = el.parentElement) {
    const { overflowY } = getComputedStyle(el);
    if (overflowY === 'auto' || overflowY === 'scroll') return el;
  }
  return null;
}

function useNearView(ref: RefObject<Element | null>): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    const node = ref.current;
    if (!node) return;
    const observer = new IntersectionObserver((entries) => setNear(entries[entries.length - 1].isIntersecting), {
      root: scrollParent(node),
      rootMargin: NEAR_MARGIN,
    });
    observer.observe(node);
    return () => observer.disconnect();
  }, [ref]);
  return near;
}
