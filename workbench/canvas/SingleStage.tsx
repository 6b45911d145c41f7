import { memo, useRef, useState, type CSSProperties, type PointerEvent } from 'react';
import { clamp01, trimSpace, type FractionRect, type ImageSize, type ImageWatermark, type TextWatermark, type Watermark } from '../../engine/records';
import { useT } from '../../kit';
import type { FileEdit } from '../edits';
import type { Held } from '../held';
import type { EditorTool } from '../options';
import type { CropRatio } from './cropRatios';
import type { LiveRender } from './liveRender';
import { fitBox, MIN_COMMIT, MIN_SHOWN, pointerFraction, selectionShape, type FitBox, type Point } from './stageGeometry';
import { PictureView } from './PictureView';
import { useElementSize } from './useElementSize';

export interface SingleStageProps {
  file: File | null;
  edit: FileEdit | undefined;
  tool: EditorTool;
  onWatermarkChange(watermark: Watermark): void;
  live: LiveRender | null;
  /** The input as it is shown: the file itself, or a copy of it made for showing. */
  source: Held | null;
  /** The input's picture cannot be made: its place says why. */
  sourceFailed: boolean;
  logoUrl: string | null;
  cropRatio: CropRatio;
  /** The crop rectangle and the mosaic regions placed on the shown picture. */
  cropOnShown: FractionRect | null;
  regionsOnShown: FractionRect[];
  /** A selection drawn on the shown picture, as the editor turns it into an edit. */
  onSelection(tool: 'crop' | 'mosaic', selection: FractionRect): void;
}

export function fitBoxStyle(box: FitBox): CSSProperties {
  return { position: 'absolute', left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, height: `${box.height}px` };
}

export function fractionRectStyle(rect: FractionRect): CSSProperties {
  return { left: `${rect.x * 100}%`, top: `${rect.y * 100}%`, width: `${rect.width * 100}%`, height: `${rect.height * 100}%` };
}

/** The handle placed as the engine draws a point watermark: centre at (x, y), turned clockwise, text in output pixels. */
export function watermarkHandleStyle(w: Watermark, shownFontSize: number, shownWidth: number): CSSProperties {
  const style: CSSProperties = {
    left: `${clamp01(w.x ?? 0.5) * 100}%`,
    top: `${clamp01(w.y ?? 0.5) * 100}%`,
    transform: `translate(-50%, -50%) rotate(${w.angle ?? 0}deg)`,
    opacity: clamp01(w.opacity ?? 0.5),
  };
  if (w.kind === 'image') style.width = `${clamp01((w as ImageWatermark).scale ?? 0.2) * shownWidth}px`;
  else {
    style.color = (w as TextWatermark).color;
    style.fontSize = `${Math.max(8, shownFontSize)}px`;
  }
  return style;
}

export const SelectionOverlay = memo(function SelectionOverlay({ selection }: { selection: FractionRect | null }) {
  if (!selection || selection.width < MIN_SHOWN || selection.height < MIN_SHOWN) return null;
  return <div className="region-rect crop" style={fractionRectStyle(selection)} />;
});

function WatermarkHandle({ watermark, fit, natural, logoUrl }: { watermark: Watermark; fit: FitBox; natural: ImageSize; logoUrl: string | null }) {
  const t = useT();
  const isImage = watermark.kind === 'image';
  const shownFontSize = !isImage && natural.width > 0 ? ((watermark as TextWatermark).fontSize * fit.width) / natural.width : 0;
  const text = isImage ? '' : trimSpace((watermark as TextWatermark).text ?? '');
  return (
    <div className="wm-handle" style={watermarkHandleStyle(watermark, shownFontSize, fit.width)}>
      {isImage ? (
        logoUrl ? <img src={logoUrl} alt="" draggable={false} /> : <span className="wm-placeholder">logo</span>
      ) : (
        text || t('single.wmTextLabel')
      )}
    </div>
  );
}

const sameSize = (a: ImageSize, b: ImageSize) => a.width === b.width && a.height === b.height;

/** The selected picture as the live render makes it; crop and mosaic are drawn on it, the placed watermark dragged. */
export function SingleStage(props: SingleStageProps) {
  const { file, edit, tool, live, source, sourceFailed, logoUrl, cropRatio, cropOnShown, regionsOnShown, onSelection, onWatermarkChange } = props;
  const t = useT();
  const shown = live?.output ?? source;
  const [natural, setNatural] = useState<ImageSize>({ width: 0, height: 0 });
  const [stageRef, stageSize] = useElementSize<HTMLDivElement>();
  const stage = useRef<HTMLDivElement | null>(null);
  const [selection, setSelection] = useState<FractionRect | null>(null);
  const gesture = useRef<{ anchor: Point | null; selection: FractionRect | null; moving: boolean }>({ anchor: null, selection: null, moving: false });
  const fit = fitBox(natural, stageSize);
  const watermark = edit?.watermark;
  const placed = watermark && watermark.layout === 'point' ? watermark : undefined;

  const readNatural = (next: ImageSize) => setNatural((current) => (sameSize(current, next) ? current : next));

  const pointOf = (event: PointerEvent<HTMLDivElement>): Point | null => {
    const el = stage.current;
    if (!fit || !el) return null;
    // The FitBox sits inside the border: measure from the border's inner edge.
    const rect = el.getBoundingClientRect();
    return pointerFraction(event.clientX, event.clientY, { x: rect.left + el.clientLeft, y: rect.top + el.clientTop }, fit);
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    // A press here only draws: the engine neither selects nor drags page content.
    event.preventDefault();
    const p = pointOf(event);
    if (!p) return;
    if (tool === 'watermark') {
      if (!watermark) return;
      gesture.current.moving = true;
      event.currentTarget.setPointerCapture(event.pointerId);
      onWatermarkChange({ ...watermark, x: p.x, y: p.y });
      return;
    }
    gesture.current.anchor = p;
    gesture.current.selection = { x: p.x, y: p.y, width: 0, height: 0 };
    setSelection(gesture.current.selection);
    event.currentTarget.setPointerCapture(event.pointerId);
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const g = gesture.current;
    if (tool === 'watermark') {
      if (!g.moving || !watermark) return;
      const p = pointOf(event);
      if (p) onWatermarkChange({ ...watermark, x: p.x, y: p.y });
      return;
    }
    if (!g.anchor) return;
    const p = pointOf(event);
    if (!p) return;
    g.selection = selectionShape(g.anchor, p, cropRatio, natural);
    setSelection(g.selection);
  };

  const endGesture = () => {
    const g = gesture.current;
    const { anchor, selection: drawn } = g;
    g.moving = false;
    g.anchor = null;
    g.selection = null;
    setSelection(null);
    if (!anchor || !drawn || drawn.width < MIN_COMMIT || drawn.height < MIN_COMMIT) return;
    if (tool === 'crop' || tool === 'mosaic') onSelection(tool, drawn);
  };

  return (
    <div
      className={tool === 'watermark' ? 'region-stage' : 'region-stage editing'}
      ref={(el) => {
        stage.current = el;
        stageRef(el);
      }}
      draggable={false}
      onDragStart={(event) => event.preventDefault()}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={endGesture}
      onPointerLeave={endGesture}
      onPointerCancel={endGesture}
      onLostPointerCapture={endGesture}
    >
      {file && shown ? (
        <PictureView picture={shown} label="编辑预览" onSize={readNatural} />
      ) : file && sourceFailed ? (
        <div className="compare-empty picture-failed">{t('error.heic')}</div>
      ) : (
        <div className="compare-empty">{t('canvas.emptySelection')}</div>
      )}
      {fit && (
        <div className="image-box" style={fitBoxStyle(fit)}>
          {cropOnShown && (
            <div className="region-rect crop" style={fractionRectStyle(cropOnShown)}>
              <span>{t('crop.rectLabel')}</span>
            </div>
          )}
          {regionsOnShown.map((region, i) => (
            <div key={i} className="region-rect mosaic" style={fractionRectStyle(region)} />
          ))}
          <SelectionOverlay selection={selection} />
          {placed && <WatermarkHandle watermark={placed} fit={fit} natural={natural} logoUrl={logoUrl} />}
          {tool === 'watermark' && !placed && (
            <div className="wm-empty-hint">
              <span>{t('single.wmAddOnCanvas')}</span>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
