import { DEFAULT_IMAGE_OPACITY, DEFAULT_IMAGE_SCALE, DEFAULT_MARGIN } from '../../engine/options';
import type { ImageWatermark, TextWatermark, Watermark } from '../../engine/records';
import { useT } from '../../kit';
import { AdvancedSection } from './AdvancedSection';
import { BATCH_IMAGE_WATERMARK, BATCH_TEXT_WATERMARK, numberFromField, without } from './choices';
import type { PanelProps } from './ExportPanel';
import { FieldLabel, NumberField, Slider } from './fields';

export const LOGO_ACCEPT = 'image/png,image/webp,image/jpeg';

type Kind = 'off' | 'text' | 'image';

export function WatermarkPanel({ options, onChange }: PanelProps) {
  const t = useT();
  const watermark = options.watermark ?? null;
  const kind: Kind = !watermark ? 'off' : watermark.kind === 'image' ? 'image' : 'text';
  const text = kind === 'text' ? (watermark as TextWatermark) : null;
  const image = kind === 'image' ? (watermark as ImageWatermark) : null;

  const write = (next: Watermark) => onChange({ ...options, watermark: next });
  const setText = (change: Partial<TextWatermark>) => text && write({ ...text, ...change });
  const setImage = (change: Partial<ImageWatermark>) => image && write({ ...image, ...change });

  const choose = (next: Kind) => {
    if (next === 'off') onChange(without(options, 'watermark'));
    else if (next === 'text') write({ ...BATCH_TEXT_WATERMARK });
    else if (!image) write({ ...BATCH_IMAGE_WATERMARK });
  };

  const kinds: { value: Kind; key: string }[] = [
    { value: 'off', key: 'wm.off' },
    { value: 'text', key: 'wm.text' },
    { value: 'image', key: 'wm.image' },
  ];

  return (
    <>
      <p className="field-hint">{t('watermark.hint')}</p>

      <div className="field">
        <FieldLabel text={t('watermark.type')} />
        <div className="seg-col" style={{ gridTemplateColumns: 'repeat(3, 1fr)' }}>
          {kinds.map((k) => (
            <button key={k.value} type="button" className={kind === k.value ? 'active' : undefined} onClick={() => choose(k.value)}>
              {t(k.key)}
            </button>
          ))}
        </div>
      </div>

      {text && (
        <div className="field">
          <FieldLabel htmlFor="wm-text" text={t('wm.textLabel')} />
          <input id="wm-text" type="text" value={text.text} onChange={(event) => setText({ text: event.currentTarget.value })} />
        </div>
      )}

      {image && (
        <div className="field">
          <FieldLabel htmlFor="wm-logo" text={t('wm.logo')} />
          <input
            id="wm-logo"
            type="file"
            accept={LOGO_ACCEPT}
            onChange={(event) => {
              const file = event.currentTarget.files?.[0];
              // Emptied so that the same file can be chosen again.
              event.currentTarget.value = '';
              if (file) setImage({ image: file });
            }}
          />
          {(!image.image || image.image.size === 0) && <p className="field-hint">{t('wm.logoMissing')}</p>}
        </div>
      )}

      {watermark && (
        <AdvancedSection label={t('advanced.toggle')} defaultOpen>
          {text && (
            <>
              <div className="field two-col">
                <div className="field">
                  <FieldLabel htmlFor="wm-size" text={t('wm.fontSize')} />
                  <NumberField id="wm-size" min={4} value={text.fontSize} onText={(v) => setText({ fontSize: numberFromField(v) })} />
                </div>
                <div className="field">
                  <FieldLabel htmlFor="wm-color" text={t('wm.color')} />
                  <input id="wm-color" type="color" value={text.color} onChange={(event) => setText({ color: event.currentTarget.value })} />
                </div>
              </div>
              <div className="field">
                <FieldLabel htmlFor="wm-opacity" text={t('wm.opacity')} value={`${Math.round(text.opacity * 100)}%`} />
                <Slider id="wm-opacity" min={0} max={100} value={Math.round(text.opacity * 100)} onValue={(v) => setText({ opacity: v / 100 })} />
              </div>
              <div className="field">
                <FieldLabel htmlFor="wm-angle" text={t('wm.angle')} />
                <NumberField id="wm-angle" min={-180} max={180} value={text.angle ?? 0} onText={(v) => setText({ angle: numberFromField(v) })} />
              </div>
            </>
          )}
          {image && (
            <>
              <div className="field">
                <FieldLabel htmlFor="wm-scale" text={t('wm.scale')} value={`${Math.round((image.scale ?? DEFAULT_IMAGE_SCALE) * 100)}%`} />
                <Slider id="wm-scale" min={2} max={60} value={Math.round((image.scale ?? DEFAULT_IMAGE_SCALE) * 100)} onValue={(v) => setImage({ scale: v / 100 })} />
              </div>
              <div className="field">
                <FieldLabel htmlFor="wm-image-opacity" text={t('wm.opacity')} value={`${Math.round((image.opacity ?? DEFAULT_IMAGE_OPACITY) * 100)}%`} />
                <Slider
                  id="wm-image-opacity"
                  min={0}
                  max={100}
                  value={Math.round((image.opacity ?? DEFAULT_IMAGE_OPACITY) * 100)}
                  onValue={(v) => setImage({ opacity: v / 100 })}
                />
              </div>
            </>
          )}
          <div className="field">
            <FieldLabel htmlFor="wm-margin" text={t('wm.margin')} />
            <NumberField
              id="wm-margin"
              min={0}
              value={watermark.margin ?? DEFAULT_MARGIN}
              onText={(v) => write({ ...watermark, margin: numberFromField(v) } as Watermark)}
            />
          </div>
          <p className="field-hint">{t('watermark.topHint')}</p>
        </AdvancedSection>
      )}
    </>
  );
}
