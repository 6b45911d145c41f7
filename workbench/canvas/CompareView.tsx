import { useRef, useState, type PointerEvent } from 'react';
import { useT } from '../../kit';
import type { Held } from '../held';
import { PictureView } from './PictureView';

export interface CompareViewProps {
  hasFile: boolean;
  /** The input as it is shown: the file itself, or a copy of it made for showing. */
  source: Held | null;
  /** The input's picture cannot be made: its place says why. */
  sourceFailed: boolean;
  /** The processed form: the live render's output, or else the run's result. */
  after: Held | null;
  split: number;
  onSplit(split: number): void;
  noChange: boolean;
  onChooseFiles(): void;
}

/** Split position in percent from the pointer's x over the view, clamped but not rounded. */
export function splitFromPointer(clientX: number, rect: { left: number; width: number }): number {
  if (!(rect.width > 0)) return 0;
  return Math.min(1, Math.max(0, (clientX - rect.left) / rect.width)) * 100;
}

/** The input and its processed form over each other, split by a draggable handle. */
export function CompareView({ hasFile, source, sourceFailed, after, split, onSplit, noChange, onChooseFiles }: CompareViewProps) {
  const t = useT();
  const view = useRef<HTMLDivElement>(null);
  const [dragging, setDragging] = useState(false);
  const both = hasFile && after !== null;

  const onMove = (event: PointerEvent<HTMLDivElement>) => {
    if (!dragging || !view.current) return;
    onSplit(splitFromPointer(event.clientX, view.current.getBoundingClientRect()));
  };
  const endDrag = () => setDragging(false);

  return (
    <div className="compare" ref={view} onPointerMove={onMove} onPointerUp={endDrag} onPointerCancel={endDrag}>
      {after && <PictureView picture={after} className="compare-after" label="处理后(当前参数)" />}
      {both && source && (
        <div className="compare-before" style={{ clipPath: `inset(0 ${100 - split}% 0 0)` }}>
          <PictureView picture={source} label="处理前" />
        </div>
      )}
      {!hasFile && !after && (
        <div className="compare-empty">
          <div className="empty-stack">
            <p className="empty-line">{t('canvas.empty')}</p>
            <button type="button" className="primary" onClick={onChooseFiles}>
              {t('canvas.chooseImages')}
            </button>
            <p className="empty-meta">{t('canvas.emptyPrivacy')}</p>
          </div>
        </div>
      )}
      {hasFile && !after && (
        <div className={sourceFailed ? 'compare-empty picture-failed' : 'compare-empty'}>{t(sourceFailed ? 'error.heic' : 'canvas.compareHint')}</div>
      )}
      {both && (
        <div
          className={dragging ? 'compare-handle dragging' : 'compare-handle'}
          style={{ left: `${split}%` }}
          onPointerDown={(event) => {
            event.preventDefault();
            setDragging(true);
            event.currentTarget.setPointerCapture(event.pointerId);
          }}
          onLostPointerCapture={endDrag}
        />
      )}
      {hasFile && <span className="compare-chip before">{t('canvas.chipBefore')}</span>}
      {after && <span className="compare-chip after">{t('canvas.chipAfter')}</span>}
      {noChange && <span className="compare-chip noop">{t('canvas.noopHint')}</span>}
    </div>
  );
}
