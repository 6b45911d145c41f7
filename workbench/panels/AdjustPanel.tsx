import { useT } from '../../kit';
import { AdvancedSection } from './AdvancedSection';
import { ADJUST_PRESETS, isPresetActive, withAdjust } from './choices';
import type { PanelProps } from './ExportPanel';
import { Check, FieldLabel, Slider } from './fields';

const SLIDERS = [
  { field: 'brightness', id: 'adj-brightness', key: 'adjust.brightness', min: 20, max: 200 },
  { field: 'contrast', id: 'adj-contrast', key: 'adjust.contrast', min: 20, max: 200 },
  { field: 'saturation', id: 'adj-saturation', key: 'adjust.saturation', min: 0, max: 200 },
] as const;

export function AdjustPanel({ options, onChange }: PanelProps) {
  const t = useT();
  const adjust = options.adjust ?? {};
  const sharpen = adjust.sharpen ?? 0;
  const blur = adjust.blur ?? 0;

  return (
    <>
      <div className="field">
        <FieldLabel text={t('adjust.presets')} />
        <div className="seg-col" style={{ gridTemplateColumns: 'repeat(3, 1fr)' }}>
          {ADJUST_PRESETS.map((preset) => (
            <button
              key={preset.key}
              type="button"
              className={isPresetActive(options.adjust, preset.adjust) ? 'active' : undefined}
              onClick={() => onChange({ ...options, adjust: { ...preset.adjust } })}
            >
              {t(preset.key)}
            </button>
          ))}
        </div>
      </div>

      {SLIDERS.map((s) => {
        const value = Math.round(adjust[s.field] ?? 100);
        return (
          <div className="field" key={s.field}>
            <FieldLabel htmlFor={s.id} text={t(s.key)} value={`${value}%`} />
            <Slider id={s.id} min={s.min} max={s.max} value={value} onValue={(v) => onChange(withAdjust(options, { [s.field]: v }))} />
          </div>
        );
      })}

      <div className="field checks">
        <Check label={t('adjust.grayscale')} checked={adjust.grayscale === true} onChecked={(on) => onChange(withAdjust(options, { grayscale: on }))} />
        <Check label={t('adjust.sepia')} checked={!!adjust.sepia} onChecked={(on) => onChange(withAdjust(options, { sepia: on ? 80 : 0 }))} />
      </div>

      <AdvancedSection label={t('advanced.toggle')} defaultOpen={sharpen > 0 || blur > 0 || adjust.invert === true}>
        <div className="field">
          <FieldLabel htmlFor="adj-sharpen" text={t('adjust.sharpen')} value={Math.round(sharpen)} />
          <Slider id="adj-sharpen" min={0} max={100} value={sharpen} onValue={(v) => onChange(withAdjust(options, { sharpen: v }))} />
        </div>
        <div className="field">
          <FieldLabel htmlFor="adj-blur" text={t('adjust.blur')} value={`${blur}px`} />
          <Slider id="adj-blur" min={0} max={10} step={0.5} value={blur} onValue={(v) => onChange(withAdjust(options, { blur: v }))} />
        </div>
        <div className="field checks">
          <Check label={t('adjust.invert')} checked={adjust.invert === true} onChecked={(on) => onChange(withAdjust(options, { invert: on }))} />
        </div>
      </AdvancedSection>

      <p className="field-hint">{t('adjust.hint')}</p>
    </>
  );
}
