import { DEFAULT_MARGIN } from '../../engine/options';
import type { Watermark } from '../../engine/records';
import { useT } from '../../kit';
import { AdvancedSection } from './AdvancedSection';
import { BATCH_IMAGE_WATERMARK, BATCH_TEXT_WATERMARK, numberFromField, without } from './choices';
import type { PanelProps } from './ExportPanel';
import { FieldLabel, NumberField } from './fields';
import { WatermarkFields, type WatermarkChange, type WatermarkForm } from './WatermarkFields';

const BATCH_WATERMARK_FORM: WatermarkForm = {
  ids: {
    text: 'wm-text',
    size: 'wm-size',
    color: 'wm-color',
    logo: 'wm-logo',
    scale: 'wm-scale',
    textOpacity: 'wm-opacity',
    imageOpacity: 'wm-image-opacity',
    angle: 'wm-angle',
  },
  labels: {
    text: 'wm.textLabel',
    size: 'wm.fontSize',
    color: 'wm.color',
    logo: 'wm.logo',
    logoMissing: 'wm.logoMissing',
    scale: 'wm.scale',
    opacity: 'wm.opacity',
    angle: 'wm.angle',
  },
  numbers: 'typed',
};

type Kind = 'off' | 'text' | 'image';

export function WatermarkPanel({ options, onChange }: PanelProps) {
  const t = useT();
  const watermark = options.watermark ?? null;
  const kind: Kind = !watermark ? 'off' : watermark.kind === 'image' ? 'image' : 'text';
  const image = kind === 'image';

  const write = (next: Watermark) => onChange({ ...options, watermark: next });
  // Each field belongs to one kind, so a change always lands on a watermark of its own kind.
  const change = (fields: WatermarkChange) => watermark && write({ ...watermark, ...fields } as Watermark);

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

      {watermark && <WatermarkFields form={BATCH_WATERMARK_FORM} watermark={watermark} show={['text', 'logo']} onChange={change} />}

      {watermark && (
        <AdvancedSection label={t('advanced.toggle')} defaultOpen>
          {/* The image watermark has no angle field here: the engine draws it upright. */}
          <WatermarkFields form={BATCH_WATERMARK_FORM} watermark={watermark} show={image ? ['scale', 'opacity'] : ['sizeColor', 'opacity', 'angle']} onChange={change} />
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
