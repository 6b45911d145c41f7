import { describe, expect, test } from 'vitest';
import type { ProcessResult } from '../../engine/records';
import { formatBytes, i18n } from '../../kit';
import { buttonByText, click, render } from '../../test-support/mount';
import { holdResult, type HeldReport } from './heldReport';
import { ReportPanel } from './ReportPanel';

i18n.setLang('en');
const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

const result = (i: number, before = 1000, after = 500, ico = false): ProcessResult => ({
  name: i === 0 && ico ? 'icon' : `out-${i}.webp`,
  sourceName: `in-${i}.png`,
  originalSize: before,
  blob: new Blob([new Uint8Array(after)], { type: 'image/webp' }),
  width: 40,
  height: 30,
  format: 'image/webp',
  ...(ico ? { ico: new Blob([new Uint8Array(8)], { type: 'image/x-icon' }) } : {}),
});
const report = (ok: number, fail: number): HeldReport => ({
  results: Array.from({ length: ok }, (_, i) => holdResult(result(i))),
  errors: Array.from({ length: fail }, (_, i) => ({ name: `bad-${i}.jpg`, message: '无法解码图片:x' })),
});

function show(r: HeldReport, showZip = true) {
  return render(<ReportPanel report={r} showZip={showZip} />).container;
}

describe('report panel', () => {
  test.each([
    { ok: 1, fail: 0, showZip: true, rows: 1, zip: false, total: false, errors: 0 },
    { ok: 2, fail: 0, showZip: true, rows: 2, zip: true, total: true, errors: 0 },
    { ok: 2, fail: 0, showZip: false, rows: 2, zip: false, total: true, errors: 0 },
    { ok: 9, fail: 1, showZip: true, rows: 8, zip: true, total: true, errors: 1 },
    { ok: 0, fail: 7, showZip: true, rows: 0, zip: false, total: false, errors: 6 },
  ])('$ok ok, $fail failed, zip offered $showZip', ({ ok, fail, showZip, rows, zip, total, errors }) => {
    const c = show(report(ok, fail), showZip);
    expect(c.querySelector('.results-head h3')?.textContent).toBe(t('results.title', { ok, fail: fail ? t('results.failPart', { n: fail }) : '' }));
    expect(c.querySelectorAll('.results-list > li')).toHaveLength(rows);
    expect(c.querySelector('.results-list') !== null).toBe(ok > 0);
    expect(buttonByText(c, t('results.zip')) !== null).toBe(zip);
    expect(c.querySelector('.results-summary') !== null).toBe(total);
    expect(c.querySelectorAll('.errors p')).toHaveLength(errors);
  });

  test('nine results expand to all and collapse again', () => {
    const c = show(report(9, 0));
    click(buttonByText(c, t('results.expand', { n: 9 })));
    expect(c.querySelectorAll('.results-list > li')).toHaveLength(9);
    click(buttonByText(c, t('results.collapse')));
    expect(c.querySelectorAll('.results-list > li')).toHaveLength(8);
  });

  test('errors: the first five as name:message, then the total', () => {
    const c = show(report(0, 7));
    const lines = [...c.querySelectorAll('.errors p')].map((p) => p.textContent);
    expect(lines[0]).toBe('bad-0.jpg:无法解码图片:x');
    expect(lines[5]).toBe(t('results.moreErrors', { n: 7 }));
  });

  test.each([
    [1000, 1000, 'delta-down', '(0%)'],
    [1000, 1500, 'delta-up', '(+50%)'],
    [1000, 250, 'delta-down', '(-75%)'],
  ])('%i bytes to %i: %s %s', (before, after, cls, delta) => {
    const c = show({ results: [holdResult(result(0, before, after))], errors: [] });
    const sizes = c.querySelectorAll('.results-list .file-meta')[1];
    expect(sizes.classList.contains(cls)).toBe(true);
    // The change follows the output size directly, with no space before the bracket.
    expect(sizes.textContent).toBe(`${formatBytes(before)} → ${formatBytes(after)}${delta}`);
  });

  test('a total of the sizes and an ICO button named after the output', () => {
    const c = show({ results: [holdResult(result(0, 2048, 1024, true)), holdResult(result(1, 2048, 1024))], errors: [] });
    expect(c.querySelector('.results-summary')?.textContent).toBe(t('results.total', { a: '4.0 KB', b: '2.0 KB', delta: '-50%' }));
    expect(buttonByText(c, 'icon.ico')).not.toBeNull();
  });
});
