import { NumberField } from './fields';

/** A value for the field's range: clamped to min and max where they are given. */
export function clampToRange(value: number, min: number | undefined, max: number | undefined): number {
  let v = value;
  if (min !== undefined) v = Math.max(min, v);
  if (max !== undefined) v = Math.min(max, v);
  return v;
}

interface Props {
  id: string;
  value: number;
  min?: number;
  max?: number;
  disabled?: boolean;
  onValue(value: number): void;
}

/**
 * A number field that keeps the typed text while it is edited, so "-" on the way to "-45" and an emptied
 * field stay as typed; each number typed is reported clamped to the range, an empty field as 0 once left.
 */
export function RangeNumberField({ id, value, min, max, disabled, onValue }: Props) {
  return (
    <NumberField
      id={id}
      value={value}
      min={min}
      max={max}
      disabled={disabled}
      onText={(text) => {
        const n = Number(text);
        if (text.trim() !== '' && Number.isFinite(n)) onValue(clampToRange(n, min, max));
      }}
      onLeave={(draft) => {
        if (draft !== null && draft.trim() === '') onValue(clampToRange(0, min, max));
      }}
    />
  );
}
