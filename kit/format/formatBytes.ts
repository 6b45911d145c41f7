const UNITS = ['KB', 'MB', 'GB', 'TB', 'PB'] as const;

/** Byte-size text for every size the page shows: "512 B", "1.5 KB", "100 KB", "1024 PB". */
export function formatBytes(count: number): string {
  if (!(count >= 1024)) return `${count} B`;
  let value = count / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value < 100 ? value.toFixed(1) : value.toFixed(0)} ${UNITS[unit]}`;
}
