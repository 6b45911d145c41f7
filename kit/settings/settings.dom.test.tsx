import { act, type ReactNode } from 'react';
import { describe, expect, test } from 'vitest';
import { render, type MountedRoot } from '../../test-support/mount';
import { AboutPanel, type AboutLabels } from './AboutPanel';
import { GeneralPanel } from './GeneralPanel';
import { LEGAL_LINKS, reportMailto } from './links';
import { SegmentedControl } from './SegmentedControl';

let view: MountedRoot;
function show(ui: ReactNode): HTMLElement {
  view = render(ui);
  return view.container;
}
const buttons = (c: Element) => [...c.querySelectorAll('button')];
const texts = (c: Element, selector: string) => [...c.querySelectorAll(selector)].map((el) => el.textContent);

describe('segmented control', () => {
  test('pressed state, repeated presses and disabled options', () => {
    const pressed: string[] = [];
    const options = [
      { value: 'a', label: 'A' },
      { value: 'b', label: 'B', disabled: true },
      { value: 'c', label: 'C' },
    ];
    const c = show(<SegmentedControl value="a" options={options} onChange={(v) => pressed.push(v)} ariaLabel="Pick" />);
    const group = c.querySelector('[role="group"]')!;
    expect([group.className, group.getAttribute('aria-label'), group.hasAttribute('aria-disabled')]).toEqual(['qzk-seg', 'Pick', false]);
    expect(buttons(c).map((b) => [b.textContent, b.getAttribute('aria-pressed'), b.disabled])).toEqual([
      ['A', 'true', false],
      ['B', 'false', true],
      ['C', 'false', false],
    ]);
    act(() => buttons(c)[0].click());
    act(() => buttons(c)[0].click());
    act(() => buttons(c)[2].click());
    expect(pressed).toEqual(['a', 'a', 'c']);

    view.render(<SegmentedControl value="a" options={options} onChange={(v) => pressed.push(v)} ariaLabel="Pick" disabled />);
    expect(buttons(c).map((b) => b.disabled)).toEqual([true, true, true]);
    expect(group.getAttribute('aria-disabled')).toBe('true');
  });
});

describe('general panel', () => {
  test('speaks Japanese when Japanese is chosen and offers only known languages by native name', () => {
    const chosen: string[] = [];
    const themes: string[] = [];
    const c = show(
      <GeneralPanel lang="ja" onLang={(code) => chosen.push(code)} theme="dark" onTheme={(pref) => themes.push(pref)} langs={['ja', 'fr', 'de', 'en']} />,
    );
    expect(texts(c, '.qzk-label')).toEqual(['テーマ', '言語']);
    expect(texts(c, '.qzk-seg-opt')).toEqual(['システムに従う', 'ライト', 'ダーク']);
    expect(c.querySelector('.qzk-seg-opt[aria-pressed="true"]')?.textContent).toBe('ダーク');
    const select = c.querySelector('select.qzk-select') as HTMLSelectElement;
    expect([...select.options].map((o) => [o.value, o.textContent])).toEqual([
      ['ja', '日本語'],
      ['de', 'Deutsch'],
      ['en', 'English'],
    ]);
    expect(select.value).toBe('ja');
    act(() => {
      select.value = 'de';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    act(() => buttons(c)[1].click());
    expect([chosen, themes]).toEqual([['de'], ['light']]);
  });

  test('follows its lang prop at once', () => {
    const c = show(<GeneralPanel lang="en" onLang={() => {}} theme="system" onTheme={() => {}} />);
    expect(texts(c, '.qzk-label')).toEqual(['Theme', 'Language']);
    view.render(<GeneralPanel lang="de" onLang={() => {}} theme="system" onTheme={() => {}} />);
    expect(texts(c, '.qzk-label')).toEqual(['Erscheinungsbild', 'Sprache']);
    expect(texts(c, 'option')).toEqual(['中文', 'English', 'Deutsch', '日本語', 'Español']);
  });
});

const labels: AboutLabels = {
  appName: 'App',
  version: 'Version',
  checkUpdate: 'Check',
  checking: 'Checking…',
  terms: 'Terms',
  privacy: 'Privacy',
  contact: 'Contact',
  report: 'Report',
  openLogs: 'Log folder',
  openLogsBtn: 'Open',
};

describe('about panel', () => {
  test('rows, links in order and the log folder row with its handler', () => {
    const opened: string[] = [];
    let checks = 0;
    let logs = 0;
    const c = show(
      <AboutPanel labels={labels} appName="Zentrova" version="1.4.2" onUpdateCheck={() => checks++} onOpenLogs={() => logs++} onOpenUrl={(a) => opened.push(a)} reportSubject="Zentrova Problem Report" />,
    );
    expect(c.querySelector('.qzk-about-app')?.textContent).toBe('Zentrova');
    expect(c.querySelector('.qzk-version-num')?.textContent).toBe('v1.4.2');
    expect(texts(c, 'button')).toEqual(['Check', 'Terms', 'Privacy', 'Contact', 'Report', 'Open']);
    for (const b of buttons(c)) act(() => b.click());
    expect([checks, logs]).toEqual([1, 1]);
    expect(opened).toEqual([LEGAL_LINKS.terms, LEGAL_LINKS.privacy, `mailto:${LEGAL_LINKS.support}`, `mailto:${LEGAL_LINKS.support}?subject=Zentrova%20Problem%20Report`]);
    expect(c.querySelector('.qzk-about-hint')).toBeNull();
  });

  test.each([
    { name: 'no log handler', props: {}, logRow: false },
    { name: 'an empty log label', props: { onOpenLogs: () => {}, labels: { ...labels, openLogs: '' } }, logRow: false },
    { name: 'no button label', props: { onOpenLogs: () => {}, labels: { ...labels, openLogsBtn: undefined } }, logRow: true },
  ])('$name', ({ props, logRow }) => {
    const c = show(<AboutPanel labels={labels} appName="Zentrova" version="" onOpenUrl={() => {}} reportSubject="x" {...props} />);
    expect(c.querySelector('.qzk-version-num')?.textContent).toBe('…');
    const last = buttons(c).at(-1)!;
    expect(last.className === 'qzk-btn').toBe(logRow);
    if (logRow) expect(last.textContent).toBe(props.labels?.openLogsBtn ?? 'Log folder');
  });

  test('checking disables the button; updateHidden hides version and button but keeps the label', () => {
    const c = show(<AboutPanel labels={labels} appName="Z" version="2.0.0" checking onUpdateCheck={() => {}} onOpenUrl={() => {}} reportSubject="x" />);
    const check = buttons(c)[0];
    expect([check.textContent, check.disabled]).toEqual(['Checking…', true]);
    view.render(<AboutPanel labels={{ ...labels, aboutHint: 'Hint' }} appName="Z" version="2.0.0" updateHidden onUpdateCheck={() => {}} onOpenUrl={() => {}} reportSubject="x" />);
    expect(c.querySelector('.qzk-version')!.children).toHaveLength(0);
    expect(c.querySelector('.qzk-about-row .qzk-about-label')?.textContent).toBe('Version');
    expect(c.querySelector('.qzk-about-hint')?.textContent).toBe('Hint');
  });
});

test.each([
  ['Zentrova Problem Report', 'Zentrova%20Problem%20Report'],
  ['Fehler: Größe & Bild?', 'Fehler%3A%20Gr%C3%B6%C3%9Fe%20%26%20Bild%3F'],
  ['a+b', 'a%2Bb'],
])('reportMailto(%j) encodes the subject', (subject, encoded) => {
  expect(reportMailto(subject)).toBe(`mailto:${LEGAL_LINKS.support}?subject=${encoded}`);
});
