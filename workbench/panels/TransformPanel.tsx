import { useT } from '../../kit';
import { AdvancedSection } from './AdvancedSection';
import { ROTATIONS, numberFromField, withTransform } from './choices';
import type { PanelProps } from './ExportPanel';
import { Check, FieldLabel, NumberField } from './fields';

export function TransformPanel({ options, onChange }: PanelProps) {
  const t = useT();
  const transform = options.transform ?? { rotate: 0, flipH: false, flipV: false };
  const rotate = transform.rotate ?? 0;
  const free = transform.rotateFree;
  const hasFree = free !== undefined && free !== null;

  return (
    <>
      <div className="field">
        <FieldLabel text={t('transform.rotate')} />
        <div className="seg-col" style={{ gridTemplateColumns: 'repeat(4, 1fr)' }}>
          {ROTATIONS.map((deg) => (
            <button
              key={deg}
              type="button"
              className={rotate === deg ? 'active' : undefined}
              onClick={() => onChange(withTransform(options, { rotate: deg }))}
            >
              {deg}°
            </button>
          ))}
        </div>
      </div>

      <AdvancedSection label={t('advanced.toggle')} defaultOpen={hasFree}>
        <div className="field">
          <FieldLabel htmlFor="rotate-free" text={t('transform.free')} />
          <NumberField
            id="rotate-free"
            min={-180}
            max={180}
            placeholder="0"
            value={hasFree ? free : null}
            onText={(text) =>
              onChange(text.trim() === '' ? withTransform(options, {}, ['rotateFree']) : withTransform(options, { rotateFree: numberFromField(text) }))
            }
          />
        </div>
      </AdvancedSection>

      <div className="field checks">
        <Check label={t('transform.flipH')} checked={transform.flipH === true} onChecked={(on) => onChange(withTransform(options, { flipH: on }))} />
        <Check label={t('transform.flipV')} checked={transform.flipV === true} onChecked={(on) => onChange(withTransform(options, { flipV: on }))} />
      </div>

      <p className="field-hint">{t('transform.hint')}</p>
    </>
  );
}
