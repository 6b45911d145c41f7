import { useEffect, useState } from 'react';
import { isHeicFile } from '../../engine/heic';
import { useT } from '../../kit';
import { heldAsIs } from '../held';
import { useInputPicture } from '../inputPicture';
import { canMakeSmallPictures, thumbWidth } from '../preview/smallPicture';
import { useSmallPicture } from '../preview/useSmallPicture';
import { useObjectUrl } from '../useObjectUrl';

/** How far outside the rail's visible area a row already gets its picture. */
const NEAR_MARGIN = '300px 0px';

/** The file's picture; files that are not images get an empty placeholder and no object URL. */
export function FileThumb({ file }: { file: File }) {
  const isImage = file.type.startsWith('image/') || isHeicFile(file);
  if (!isImage) return <span className="file-thumb" aria-hidden="true" />;
  return canMakeSmallPictures() && typeof IntersectionObserver !== 'undefined' ? <SmallThumb file={file} /> : <WholeThumb file={file} />;
}

// A picture that cannot be made: a mark in its place, the reason in its label and tooltip.
function FailedThumb({ place }: { place?: (element: Element | null) => void }) {
  const t = useT();
  const reason = t('error.heic');
  return (
    <span ref={place} className="file-thumb thumb-failed" role="img" aria-label={reason} title={reason}>
      !
    </span>
  );
}

function WholeThumb({ file }: { file: File }) {
  const { picture, failed } = useInputPicture(file, 'rail');
  const url = useObjectUrl(picture);
  if (failed) return <FailedThumb />;
  if (!url) return <span className="file-thumb" aria-hidden="true" />;
  return <img className="file-thumb" src={url} alt="" decoding="async" />;
}

// Holds a picture only while its row is near the visible area, and then a small one, not the input
// nor its conversion.
function SmallThumb({ file }: { file: File }) {
  const [place, near] = useNearView();
  const { picture, unreadable } = useSmallPicture(heldAsIs(file), { width: thumbWidth, priority: 'idle', near });
  const url = useObjectUrl(picture);
  if (unreadable) return <FailedThumb place={place} />;
  return <img ref={place} className="file-thumb" src={url ?? undefined} alt="" decoding="async" />;
}

function scrollParent(node: Element): Element | null {
  for (let el = node.parentElement; el; el = el.parentElement) {
    const { overflowY } = getComputedStyle(el);
    if (overflowY === 'auto' || overflowY === 'scroll') return el;
  }
  return null;
}

// Watches whichever element holds the row's picture place: the picture, or the mark of a failed one.
function useNearView(): [(element: Element | null) => void, boolean] {
  const [node, setNode] = useState<Element | null>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    if (!node) return;
    let watching = true;
    const observer = new IntersectionObserver(
      (entries) => {
        if (watching) setNear(entries[entries.length - 1].isIntersecting);
      },
      { root: scrollParent(node), rootMargin: NEAR_MARGIN },
    );
    observer.observe(node);
    return () => {
      watching = false;
      observer.disconnect();
    };
  }, [node]);
  return [setNode, near];
}
