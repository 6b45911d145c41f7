import type { ImageWatermark, MosaicOptions, TextWatermark, Watermark } from '../../engine/records';
import { useT } from '../../kit';
import type { FileEdit } from '../edits';
import { FieldLabel } from '../panels/fields';
import { RangeNumberField } from '../panels/RangeNumberField';
import { WatermarkFields, type WatermarkForm } from '../panels/WatermarkFields';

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

const SINGLE_WATERMARK_FORM: WatermarkForm = {
  ids: {
    text: 'swm-text',
    size: 'swm-size',
    color: 'swm-color',
    logo: 'swm-logo',
    scale: 'swm-scale',
    textOpacity: 'swm-opacity',
    imageOpacity: 'swm-opacity',
    angle: 'swm-angle',
  },
  labels: {
    text: 'single.wmTextLabel',
    size: 'single.wmFontSize',
    color: 'single.wmColor',
    logo: 'single.wmLogo',
    logoMissing: 'single.wmLogoMissing',
    scale: 'single.wmScale',
    opacity: 'single.opacity',
    angle: 'single.angle',
  },
  numbers: 'clamped',
  scaleGap: 8,
};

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
      <WatermarkFields
        form={SINGLE_WATERMARK_FORM}
        watermark={w}
        show={['text', 'sizeColor', 'logo', 'scale', 'opacity', 'angle']}
        disabled={disabled}
        onChange={(change) => onChange({ watermark: { ...w, ...change } as Watermark })}
      />
      <button type="button" className="danger" disabled={disabled} onClick={() => onChange({ watermark: undefined })}>
        {t('single.removeWatermark')}
      </button>
      <p className="field-hint">{t('single.wmPreviewHint')}</p>
    </>
  );
}
