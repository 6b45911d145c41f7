import { DEFAULT_IMAGE_OPACITY, DEFAULT_IMAGE_SCALE } from '../../engine/options';
import type { ImageWatermark, TextWatermark, Watermark } from '../../engine/records';
import { useT } from '../../kit';
import { numberFromField } from './choices';
import { FieldLabel, NumberField, Slider } from './fields';
import { RangeNumberField } from './RangeNumberField';

/** The picture types a logo may be chosen from. */
export const LOGO_ACCEPT = 'image/png,image/webp,image/jpeg';

/** The fields a watermark form can show, each for the kinds it applies to. */
export type WatermarkField = 'text' | 'sizeColor' | 'logo' | 'scale' | 'opacity' | 'angle';

/**
 * One form's face of the shared fields: its element ids, its dictionary keys and how its number
 * fields read what is typed ('typed': as typed, an empty field 0; 'clamped': kept to the range).
 */
export interface WatermarkForm {
  ids: { text: string; size: string; color: string; logo: string; scale: string; textOpacity: string; imageOpacity: string; angle: string };
  labels: { text: string; size: string; color: string; logo: string; logoMissing: string; scale: string; opacity: string; angle: string };
  numbers: 'typed' | 'clamped';
  /** Space above the scale field, in pixels. */
  scaleGap?: number;
}

/** Ranges of the fields, the same in every form. */
const FONT_SIZE_MIN = 4;
const SCALE_RANGE = { min: 2, max: 60 };
const ANGLE_RANGE = { min: -180, max: 180 };

export type WatermarkChange = Partial<TextWatermark> | Partial<ImageWatermark>;

interface Props {
  form: WatermarkForm;
  watermark: Watermark;
  /** The fields to show, in order; a field that does not apply to the watermark's kind is left out. */
  show: readonly WatermarkField[];
  disabled?: boolean;
  onChange(change: WatermarkChange): void;
}

const percentOf = (fraction: number) => Math.round(fraction * 100);

/** The watermark's fields as a form shows them: the batch panel and the single-image panel both render these. */
export function WatermarkFields({ form, watermark, show, disabled, onChange }: Props) {
  const t = useT();
  const text = watermark.kind === 'image' ? null : (watermark as TextWatermark);
  const image = watermark.kind === 'image' ? (watermark as ImageWatermark) : null;

  const numberField = (id: string, value: number, write: (value: number) => void, range: { min?: number; max?: number }) =>
    form.numbers === 'clamped' ? (
      <RangeNumberField id={id} {...range} disabled={disabled} value={value} onValue={write} />
    ) : (
      <NumberField id={id} {...range} disabled={disabled} value={value} onText={(typed) => write(numberFromField(typed))} />
    );

  const field = (name: WatermarkField) => {
    if (name === 'text' && text) {
      return (
        <div className="field" key={name}>
          <FieldLabel htmlFor={form.ids.text} text={t(form.labels.text)} />
          <input id={form.ids.text} type="text" disabled={disabled} value={text.text} onChange={(event) => onChange({ text: event.currentTarget.value })} />
        </div>
      );
    }
    if (name === 'sizeColor' && text) {
      return (
        <div className="field two-col" key={name}>
          <div className="field">
            <FieldLabel htmlFor={form.ids.size} text={t(form.labels.size)} />
            {numberField(form.ids.size, text.fontSize, (fontSize) => onChange({ fontSize }), { min: FONT_SIZE_MIN })}
          </div>
          <div className="field">
            <FieldLabel htmlFor={form.ids.color} text={t(form.labels.color)} />
            <input id={form.ids.color} type="color" disabled={disabled} value={text.color} onChange={(event) => onChange({ color: event.currentTarget.value })} />
          </div>
        </div>
      );
    }
    if (name === 'logo' && image) {
      return (
        <div className="field" key={name}>
          <FieldLabel htmlFor={form.ids.logo} text={t(form.labels.logo)} />
          <input
            id={form.ids.logo}
            type="file"
            accept={LOGO_ACCEPT}
            disabled={disabled}
            onChange={(event) => {
              const chosen = event.currentTarget.files?.[0];
              // Emptied so that choosing the same file again is noticed.
              event.currentTarget.value = '';
              if (chosen) onChange({ image: chosen });
            }}
          />
          {!(image.image && image.image.size > 0) && <p className="field-hint">{t(form.labels.logoMissing)}</p>}
        </div>
      );
    }
    if (name === 'scale' && image) {
      const scale = percentOf(image.scale ?? DEFAULT_IMAGE_SCALE);
      return (
        <div className="field" key={name} style={form.scaleGap ? { marginTop: form.scaleGap } : undefined}>
          <FieldLabel htmlFor={form.ids.scale} text={t(form.labels.scale)} value={`${scale}%`} />
          <Slider id={form.ids.scale} {...SCALE_RANGE} disabled={disabled} value={scale} onValue={(v) => onChange({ scale: v / 100 })} />
        </div>
      );
    }
    if (name === 'opacity') {
      const id = image ? form.ids.imageOpacity : form.ids.textOpacity;
      const opacity = percentOf(watermark.opacity ?? DEFAULT_IMAGE_OPACITY);
      return (
        <div className="field" key={name}>
          <FieldLabel htmlFor={id} text={t(form.labels.opacity)} value={`${opacity}%`} />
          <Slider id={id} min={0} max={100} disabled={disabled} value={opacity} onValue={(v) => onChange({ opacity: v / 100 })} />
        </div>
      );
    }
    if (name === 'angle') {
      return (
        <div className="field" key={name}>
          <FieldLabel htmlFor={form.ids.angle} text={t(form.labels.angle)} />
          {numberField(form.ids.angle, watermark.angle ?? 0, (angle) => onChange({ angle }), ANGLE_RANGE)}
        </div>
      );
    }
    return null;
  };

  return <>{show.map(field)}</>;
}
