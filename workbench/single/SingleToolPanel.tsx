import { useRef } from 'react';
import type { ImageWatermark, MosaicOptions, TextWatermark, Watermark } from '../../engine/records';
import { useT } from '../../kit';
import type { FileEdit } from '../edits';
import { FieldLabel, Slider } from '../panels/fields';
import { RangeNumberField } from './RangeNumberField';

export type SingleTool = 'crop' | 'mosaic' | 'watermark';

export const POINT_TEXT_WATERMARK: Readonly<TextWatermark> = Object.freeze({
  kind: 'text',
  text: '@水印',
  fontSize: 48,
  color: '#ffffff',
  opacity: 0.8,
  angle: 0,
  layout: 'point',
  x: 0.5,
  y: 0.5,
});

/** The image form; the image is the current one when it is already an image watermark. */
export function pointImageWatermark(current: Watermark | undefined): ImageWatermark {
  const image = current?.kind === 'image' ? ((current as ImageWatermark).image ?? null) : null;
  return { kind: 'image', image, scale: 0.25, opacity: 0.8, angle: 0, layout: 'point', x: 0.5, y: 0.5 };
}

export const POINT_IMAGE_WATERMARK: Readonly<ImageWatermark> = Object.freeze(pointImageWatermark(undefined));

export const MOSAIC_PANEL_DEFAULTS = { mode: 'pixelate', pixelSize: 24, blurRadius: 8 } as const;

const percent = (fraction: number) => `${Math.round(fraction * 100)}%`;

export interface SingleToolPanelProps {
  tool: SingleTool;
  edit: FileEdit | undefined;
  onChange(patch: Partial<FileEdit>): void;
  disabled: boolean;
}

/** The active canvas tool's settings for the selected file; it writes only that file's edit. */
export function SingleToolPanel({ tool, edit, onChange, disabled }: SingleToolPanelProps) {
  if (tool === 'crop') return <CropTool edit={edit} />;
  if (tool === 'mosaic') return <MosaicTool edit={edit} onChange={onChange} disabled={disabled} />;
  return <WatermarkTool edit={edit} onChange={onChange} disabled={disabled} />;
}

function CropTool({ edit }: { edit: FileEdit | undefined }) {
  const t = useT();
  const crop = edit?.crop;
  return (
    <>
      <p className="field-hint">{t('single.cropHint')}</p>
      {crop && (
        <div className="field">
          <FieldLabel text={t('single.currentCrop')} />
          <strong className="crop-size">{`${percent(crop.width)} × ${percent(crop.height)}`}</strong>
        </div>
      )}
    </>
  );
}

type ToolProps = { edit: FileEdit | undefined; onChange(patch: Partial<FileEdit>): void; disabled: boolean };

function MosaicTool({ edit, onChange, disabled }: ToolProps) {
  const t = useT();
  const mosaic = edit?.mosaic;
  const blur = mosaic?.mode === 'blur';
  const write = (change: Partial<MosaicOptions>) => onChange({ mosaic: { mode: 'pixelate', regions: [], ...(mosaic ?? {}), ...change } });
  return (
    <>
      <p className="field-hint">{t('single.mosaicHint')}</p>
      <div className="field">
        <FieldLabel text={t('single.mosaicMode')} />
        <div className="seg-col">
          <button type="button" disabled={disabled} className={!blur ? 'active' : undefined} onClick={() => write({ mode: 'pixelate' })}>
            {t('single.pixelate')}
          </button>
          <button type="button" disabled={disabled} className={blur ? 'active' : undefined} onClick={() => write({ mode: 'blur' })}>
            {t('single.blurMode')}
          </button>
        </div>
      </div>
      {blur ? (
        <div className="field">
          <FieldLabel htmlFor="mosaic-blur" text={t('single.blurRadius')} />
          <RangeNumberField id="mosaic-blur" min={2} max={60} disabled={disabled} value={mosaic?.blurRadius ?? MOSAIC_PANEL_DEFAULTS.blurRadius} onValue={(v) => write({ blurRadius: v })} />
        </div>
      ) : (
        <div className="field">
          <FieldLabel htmlFor="mosaic-pixel" text={t('single.pixelSize')} />
          <RangeNumberField id="mosaic-pixel" min={2} max={80} disabled={disabled} value={mosaic?.pixelSize ?? MOSAIC_PANEL_DEFAULTS.pixelSize} onValue={(v) => write({ pixelSize: v })} />
        </div>
      )}
      <p className="field-hint">{t('single.selected', { n: mosaic?.regions.length ?? 0 })}</p>
    </>
  );
}

function WatermarkTool({ edit, onChange, disabled }: ToolProps) {
  const t = useT();
  const logoInput = useRef<HTMLInputElement>(null);
  const w = edit?.watermark;
  if (!w) {
    return (
      <>
        <p className="field-hint">{t('single.wmAddHint')}</p>
        <button type="button" disabled={disabled} onClick={() => onChange({ watermark: { ...POINT_TEXT_WATERMARK } })}>
          {t('single.wmAdd')}
        </button>
      </>
    );
  }
  const isImage = w.kind === 'image';
  const text = isImage ? null : (w as TextWatermark);
  const image = isImage ? (w as ImageWatermark) : null;
  const set = (change: Partial<TextWatermark> | Partial<ImageWatermark>) => onChange({ watermark: { ...w, ...change } as Watermark });
  return (
    <>
      <p className="field-hint">{t('single.wmDragHint')}</p>
      <div className="field">
        <FieldLabel text={t('single.wmType')} />
        <div className="seg-col">
          <button type="button" disabled={disabled} className={!isImage ? 'active' : undefined} onClick={() => onChange({ watermark: { ...POINT_TEXT_WATERMARK } })}>
            {t('single.text')}
          </button>
          <button type="button" disabled={disabled} className={isImage ? 'active' : undefined} onClick={() => onChange({ watermark: pointImageWatermark(w) })}>
            {t('single.imageLogo')}
          </button>
        </div>
      </div>
      {text && (
        <>
          <div className="field">
            <FieldLabel htmlFor="swm-text" text={t('single.wmTextLabel')} />
            <input id="swm-text" type="text" disabled={disabled} value={text.text} onChange={(event) => set({ text: event.currentTarget.value })} />
          </div>
          <div className="field two-col">
            <div className="field">
              <FieldLabel htmlFor="swm-size" text={t('single.wmFontSize')} />
              <RangeNumberField id="swm-size" min={4} disabled={disabled} value={text.fontSize} onValue={(v) => set({ fontSize: v })} />
            </div>
            <div className="field">
              <FieldLabel htmlFor="swm-color" text={t('single.wmColor')} />
              <input id="swm-color" type="color" disabled={disabled} value={text.color} onChange={(event) => set({ color: event.currentTarget.value })} />
            </div>
          </div>
        </>
      )}
      {image && (
        <>
          <div className="field">
            <FieldLabel htmlFor="swm-logo" text={t('single.wmLogo')} />
            <input
              id="swm-logo"
              ref={logoInput}
              type="file"
              accept="image/png,image/webp,image/jpeg"
              disabled={disabled}
              onChange={(event) => {
                const chosen = event.currentTarget.files?.[0];
                // Emptied so that choosing the same file again is noticed.
                event.currentTarget.value = '';
                if (chosen) set({ image: chosen });
              }}
            />
            {!(image.image && image.image.size > 0) && <p className="field-hint">{t('single.wmLogoMissing')}</p>}
          </div>
          <div className="field" style={{ marginTop: 8 }}>
            <FieldLabel htmlFor="swm-scale" text={t('single.wmScale')} value={percent(image.scale ?? 0.2)} />
            <Slider id="swm-scale" min={2} max={60} disabled={disabled} value={Math.round((image.scale ?? 0.2) * 100)} onValue={(v) => set({ scale: v / 100 })} />
          </div>
        </>
      )}
      <div className="field">
        <FieldLabel htmlFor="swm-opacity" text={t('single.opacity')} value={percent(w.opacity ?? 0.5)} />
        <Slider id="swm-opacity" min={0} max={100} disabled={disabled} value={Math.round((w.opacity ?? 0.5) * 100)} onValue={(v) => set({ opacity: v / 100 })} />
      </div>
      <div className="field">
        <FieldLabel htmlFor="swm-angle" text={t('single.angle')} />
        <RangeNumberField id="swm-angle" min={-180} max={180} disabled={disabled} value={w.angle ?? 0} onValue={(v) => set({ angle: v })} />
      </div>
      <button type="button" className="danger" disabled={disabled} onClick={() => onChange({ watermark: undefined })}>
        {t('single.removeWatermark')}
      </button>
      <p className="field-hint">{t('single.wmPreviewHint')}</p>
    </>
  );
}
