export interface SegmentedOption<V extends string> {
  value: V;
  label: string;
  disabled?: boolean;
}

export interface SegmentedControlProps<V extends string> {
  value: V;
  options: readonly SegmentedOption<V>[];
  onChange(value: V): void;
  ariaLabel: string;
  disabled?: boolean;
}

/** One pressed button among several; pressing the chosen one reports it again. */
export function SegmentedControl<V extends string>({ value, options, onChange, ariaLabel, disabled = false }: SegmentedControlProps<V>) {
  return (
    <div className="qzk-seg" role="group" aria-label={ariaLabel} aria-disabled={disabled || undefined}>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          className="qzk-seg-opt"
          aria-pressed={option.value === value}
          disabled={disabled || option.disabled === true}
          onClick={() => onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
