import { useState, type ReactNode } from 'react';

/** A label row with an optional bold value after one space. */
export function FieldLabel({ htmlFor, text, value }: { htmlFor?: string; text: string; value?: ReactNode }) {
  return (
    <label htmlFor={htmlFor}>
      <span>{text}</span>
      {value !== undefined && (
        <>
          {' '}
          <strong>{value}</strong>
        </>
      )}
    </label>
  );
}

interface NumberFieldProps {
  id: string;
  value: number | null | undefined;
  onText(text: string): void;
  min?: number;
  max?: number;
  placeholder?: string;
  disabled?: boolean;
  /** Called as the field loses focus, with the text typed since it was last shown (null when none). */
  onLeave?(draft: string | null): void;
}

/** Number input that keeps what the user is typing while focused, so an empty field can be typed over. */
export function NumberField({ id, value, onText, min, max, placeholder, disabled, onLeave }: NumberFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const shown = draft ?? (value === null || value === undefined ? '' : String(value));
  return (
    <input
      id={id}
      type="number"
      min={min}
      max={max}
      placeholder={placeholder}
      disabled={disabled}
      value={shown}
      onChange={(event) => {
        setDraft(event.currentTarget.value);
        onText(event.currentTarget.value);
      }}
      onBlur={() => {
        onLeave?.(draft);
        setDraft(null);
      }}
    />
  );
}

export function Slider({ id, min, max, step = 1, value, disabled, onValue }: {
  id: string;
  min: number;
  max: number;
  step?: number;
  value: number;
  disabled?: boolean;
  onValue(value: number): void;
}) {
  return (
    <input
      id={id}
      type="range"
      min={min}
      max={max}
      step={step}
      value={value}
      disabled={disabled}
      onChange={(event) => onValue(Number(event.currentTarget.value))}
    />
  );
}

export function Check({ label, checked, onChecked }: { label: string; checked: boolean; onChecked(checked: boolean): void }) {
  return (
    <label>
      <input type="checkbox" checked={checked} onChange={(event) => onChecked(event.currentTarget.checked)} />
      {label}
    </label>
  );
}
