import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { act, StrictMode } from 'react';
import { i18n, LangProvider, LEGAL_LINKS, type CheckOutcome } from '../../kit';
import { buttonByText, click, render } from '../../test-support/mount';
import { SettingsPage } from './SettingsPage';
import { nextTask } from '../../test-support/wait';

i18n.setLang('en');
const t = (key: string) => i18n.t(key);

let calls: [string, unknown][] = [];
let answers: Record<string, () => Promise<unknown>> = {};
beforeEach(() => {
  calls = [];
  answers = { 'plugin:app|version': async () => '1.4.2', open_log_dir: async () => true };
  (window as unknown as { __MORWICK__: unknown }).__MORWICK__ = {
    os: 'linux',
    invoke: (command: string, args: unknown) => {
      calls.push([command, args]);
      return (answers[command] ?? (async () => null))();
    },
    channel: () => 0,
    closeChannel: () => {},
  };
});
afterEach(() => {
  delete (window as unknown as { __MORWICK__?: unknown }).__MORWICK__;
});

function show(native: boolean, checkNow: () => Promise<CheckOutcome> = async () => 'up-to-date') {
  const toasts: [string, string | undefined][] = [];
  const props = { onBack: () => {}, native, themePref: 'system' as const, onThemeChange: () => {}, toast: (text: string, kind?: string) => toasts.push([text, kind]) };
  const ui = (
    <StrictMode>
      <LangProvider>
        <SettingsPage {...props} updateFlow={{ checkNow }} />
      </LangProvider>
    </StrictMode>
  );
  const view = render(ui);
  return { ...view, toasts, ui };
}
// The fakes answer at once: their reactions and React's renders are done a task later.
const flush = () => act(() => nextTask());
const navTexts = (c: Element) => [...c.querySelectorAll('nav.settings-nav button')].map((b) => b.textContent);

test('in a plain browser: General only, and no native call', async () => {
  const { container } = show(false);
  await flush();
  expect(navTexts(container)).toEqual([t('settings.navGeneral')]);
  expect(container.querySelector('.settings-head h2')?.textContent).toBe(t('settings.navGeneral'));
  expect(container.querySelector('.settings-card .qzk-general')).not.toBeNull();
  expect(calls).toEqual([]);
});

test('on the desktop: the version is asked once; the page starts on General again after leaving', async () => {
  const { container, unmount } = show(true);
  await flush();
  expect(navTexts(container)).toEqual([t('settings.navGeneral'), t('settings.navAbout')]);
  expect(container.querySelector('nav .active')?.textContent).toBe(t('settings.navGeneral'));
  expect(calls).toEqual([['plugin:app|version', {}]]);
  click(buttonByText(container, t('settings.navAbout')));
  expect(container.querySelector('.qzk-version-num')?.textContent).toBe('v1.4.2');
  expect(container.querySelector('.settings-head h2')?.textContent).toBe(t('settings.navAbout'));
  unmount();
  const again = show(true);
  await flush();
  expect(again.container.querySelector('nav .active')?.textContent).toBe(t('settings.navGeneral'));
  expect(calls.filter(([c]) => c === 'plugin:app|version')).toHaveLength(2);
});

test('a version that cannot be had leaves "…"', async () => {
  answers['plugin:app|version'] = async () => Promise.reject('no version');
  const { container } = show(true);
  await flush();
  click(buttonByText(container, t('settings.navAbout')));
  expect(container.querySelector('.qzk-version-num')?.textContent).toBe('…');
});

test.each<[CheckOutcome, [string, string][]]>([
  ['up-to-date', [[t('settings.upToDate'), 'ok']]],
  ['error', [[t('settings.checkFailed'), 'error']]],
  ['available', []],
])('a manual check answering %s: one check for two presses, toasts %j', async (outcome, expected) => {
  let settle: (o: CheckOutcome) => void = () => {};
  const checkNow = vi.fn(() => new Promise<CheckOutcome>((ok) => (settle = ok)));
  const { container, toasts } = show(true, checkNow);
  await flush();
  click(buttonByText(container, t('settings.navAbout')));
  const check = buttonByText(container, t('settings.check'))!;
  click(check);
  click(check);
  expect(buttonByText(container, t('settings.checking'))!.disabled).toBe(true);
  await act(async () => settle(outcome));
  await flush();
  expect(checkNow).toHaveBeenCalledTimes(1);
  expect(toasts).toEqual(expected);
  expect(buttonByText(container, t('settings.check'))!.disabled).toBe(false);
});

test('a log folder that cannot be opened: error toast and one log line; links go to the opener', async () => {
  answers.open_log_dir = async () => false;
  const { container, toasts } = show(true);
  await flush();
  click(buttonByText(container, t('settings.navAbout')));
  click(buttonByText(container, t('settings.openLogsBtn')));
  await flush();
  expect(toasts).toEqual([[t('settings.openLogsFail'), 'error']]);
  expect(calls.slice(1)).toEqual([
    ['open_log_dir', {}],
    ['debug_log', { msg: 'open_log_dir failed' }],
  ]);
  calls = [];
  for (const link of container.querySelectorAll('.qzk-about-link')) click(link);
  expect(calls.map(([, args]) => (args as { url: string }).url)).toEqual([
    LEGAL_LINKS.terms,
    LEGAL_LINKS.privacy,
    `mailto:${LEGAL_LINKS.support}`,
    `mailto:${LEGAL_LINKS.support}?subject=Zentrova%20Problem%20Report`,
  ]);
  expect(calls.every(([command]) => command === 'plugin:opener|open_url')).toBe(true);
});
