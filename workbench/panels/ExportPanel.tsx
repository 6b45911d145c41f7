import { DEFAULT_QUALITY } from '../../engine/options';
import type { ProcessOptions, RenameOptions } from '../../engine/records';
import { useT } from '../../kit';
import { AdvancedSection } from './AdvancedSection';
import {
  FORMAT_CHOICES,
  ICO_SIZES,
  RENAME_MODES,
  RESIZE_PRESETS,
  customResizeChosen,
  numberFromField,
  resizePresetValue,
  withOutput,
  without,
} from './choices';
import { Check, FieldLabel, NumberField, Slider } from './fields';

export interface PanelProps {
  options: ProcessOptions;
  onChange(options: ProcessOptions): void;
}

const CUSTOM_DEFAULT = 1920;

export function ExportPanel({ options, onChange }: PanelProps) {
  const t = useT();
  const output = options.output;
  const rename = options.rename ?? null;
  const quality = Math.round((output.quality ?? DEFAULT_QUALITY) * 100);
  const resize = output.resize ?? null;
  // Once chosen, "custom" stays shown while the long edge is custom-typed, even when it equals a preset.
  const derived = resizePresetValue(resize);
  const preset = customResizeChosen(output) && resize?.mode === 'longest' ? 'custom' : derived;

  const setRename = (change: Partial<RenameOptions>) =>
    onChange({ ...options, rename: { ...(rename ?? { mode: 'keep' }), ...change } as RenameOptions });

  return (
    <>
      <div className="field">
        <FieldLabel text={t('export.format')} />
        <div className="seg-col" style={{ gridTemplateColumns: 'repeat(3, 1fr)' }}>
          {FORMAT_CHOICES.map((choice) => (
            <button
              key={choice.value}
              type="button"
              className={output.format === choice.value ? 'active' : undefined}
              onClick={() => onChange(withOutput(options, { format: choice.value }))}
            >
              {choice.label}
            </button>
          ))}
        </div>
      </div>

      <div className="field">
        <FieldLabel htmlFor="quality" text={t('export.quality')} value={`${quality}%`} />
        <Slider
          id="quality"
          min={1}
          max={100}
          value={quality}
          disabled={output.format === 'image/png'}
          onValue={(v) => onChange(withOutput(options, { quality: v / 100 }))}
        />
      </div>

      <div className="field">
        <FieldLabel htmlFor="resize" text={t('export.resize')} />
        <select
          id="resize"
          value={preset}
          onChange={(event) => {
            const row = RESIZE_PRESETS.find((p) => p.value === event.currentTarget.value);
            if (!row) return;
            if (row.value === 'custom') onChange(withOutput(options, { resize: { ...row.spec! }, customResize: true }));
            else if (row.spec) onChange(withOutput(options, { resize: { ...row.spec } }, ['customResize']));
            else onChange(withOutput(options, {}, ['resize', 'customResize']));
          }}
        >
          {RESIZE_PRESETS.map((row) => (
            <option key={row.value} value={row.value}>
              {t(row.key)}
            </option>
          ))}
        </select>
      </div>

      {preset === 'custom' && (
        <div className="field">
          <FieldLabel htmlFor="resize-custom" text={`${t('resize.custom')} (px)`} />
          <NumberField
            id="resize-custom"
            min={16}
            value={resize?.mode === 'longest' ? resize.value : null}
            onText={(text) => {
              const value = numberFromField(text);
              onChange(withOutput(options, { resize: { mode: 'longest', value: value === 0 ? CUSTOM_DEFAULT : value } }));
            }}
          />
        </div>
      )}

      <AdvancedSection label={t('advanced.toggle')} defaultOpen={!!rename || !!output.icoSizes}>
        <div className="field checks">
          <Check
            label={t('export.ico')}
            checked={!!output.icoSizes}
            onChecked={(on) => onChange(on ? withOutput(options, { icoSizes: [...ICO_SIZES] }) : withOutput(options, {}, ['icoSizes']))}
          />
        </div>
        <div className="field">
          <FieldLabel htmlFor="rename-mode" text={t('export.rename')} />
          <select
            id="rename-mode"
            value={rename?.mode ?? 'keep'}
            onChange={(event) => {
              const mode = event.currentTarget.value;
              onChange(mode === 'keep' ? without(options, 'rename') : { ...options, rename: { mode } });
            }}
          >
            {RENAME_MODES.map((row) => (
              <option key={row.value} value={row.value}>
                {t(row.key)}
              </option>
            ))}
          </select>
        </div>
        {rename?.mode === 'sequence' && (
          <div className="field two-col">
            <div className="field">
              <FieldLabel htmlFor="rename-prefix" text={t('rename.prefixLabel')} />
              <input
                id="rename-prefix"
                type="text"
                placeholder={t('rename.prefixPlaceholder')}
                value={rename.prefix ?? ''}
                onChange={(event) => setRename({ prefix: event.currentTarget.value })}
              />
            </div>
            <div className="field">
              <FieldLabel htmlFor="rename-start" text={t('rename.start')} />
              <NumberField
                id="rename-start"
                min={0}
                value={rename.startIndex ?? 1}
                onText={(text) => setRename({ startIndex: numberFromField(text) })}
              />
            </div>
          </div>
        )}
        {rename?.mode === 'prefix' && (
          <div className="field">
            <FieldLabel htmlFor="rename-only-prefix" text={t('rename.prefixOnly')} />
            <input
              id="rename-only-prefix"
              type="text"
              value={rename.prefix ?? ''}
              onChange={(event) => setRename({ prefix: event.currentTarget.value })}
            />
          </div>
        )}
        {rename?.mode === 'suffix' && (
          <div className="field">
            <FieldLabel htmlFor="rename-suffix" text={t('rename.suffixLabel')} />
            <input
              id="rename-suffix"
              type="text"
              value={rename.suffix ?? ''}
              onChange={(event) => setRename({ suffix: event.currentTarget.value })}
            />
          </div>
        )}
      </AdvancedSection>

      <p className="field-hint">{t('export.hint')}</p>
    </>
  );
}
