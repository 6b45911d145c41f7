import { act } from 'react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { mountRoot, type MountedRoot } from '../../test-support/mount';
import type { UpdateAdapter, UpdateState } from './createUpdateController';
import { UpdateDialog } from './UpdateDialog';
import { useUpdateController } from './useUpdateController';

let view: MountedRoot;
let container: HTMLElement;

beforeEach(() => {
  view = mountRoot({ commit: 'act' });
  container = view.container;
});

afterEach(() => {
  view.unmount();
  vi.useRealTimers();
});

const state = (phase: UpdateState['phase'], extra: Partial<UpdateState> = {}): UpdateState => ({
  phase,
  version: '0.5.0',
  notes: '',
  percent: 0,
  ...extra,
});

function render(snapshot: UpdateState, lang?: string) {
  const calls: string[] = [];
  view.render(
    <UpdateDialog
      snapshot={snapshot}
      lang={lang}
      onAccept={() => calls.push('accept')}
      onDismiss={() => calls.push('dismiss')}
      onRetry={() => calls.push('retry')}
      onInstall={() => calls.push('install')}
    />,
  );
  return calls;
}

const dialog = () => container.querySelector('dialog');
const buttons = () => [...container.querySelectorAll('button')].map((b) => `${b.className}:${b.textContent}`);
const escape = () =>
  act(() => {
    dialog()!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  });

test.each([
  ['idle', null, []],
  ['offered', '', ['qzk-btn qzk-btn-ghost:Later', 'qzk-btn qzk-btn-primary:Update now']],
  ['downloading', 'Downloading update… 37%', []],
  ['ready', 'Update downloaded and ready to install.', ['qzk-btn qzk-btn-ghost:Later', 'qzk-btn qzk-btn-primary:Install and Restart']],
  ['error', 'Update download failed.', ['qzk-btn qzk-btn-ghost:Later', 'qzk-btn qzk-btn-primary:Retry']],
] as const)('in "%s" the dialog shows status %j and actions %j', (phase, status, actions) => {
  render(state(phase, { percent: phase === 'ready' ? 100 : 37 }), 'en');
  if (phase === 'idle') {
    expect(container.innerHTML).toBe('');
    return;
  }
  expect(dialog()!.className).toBe('qzk-dialog qzk-update');
  expect(dialog()!.open).toBe(true);
  expect(container.querySelector('.qzk-dialog-title')!.textContent).toBe('New version 0.5.0');
  const line = container.querySelector('.qzk-update-status')!;
  expect(line.textContent).toBe(status);
  expect(line.classList.contains('is-error')).toBe(phase === 'error');
  expect(buttons()).toEqual(actions);
  expect(container.querySelector('.qzk-dialog-actions') === null).toBe(phase === 'downloading');
  const bar = container.querySelector<HTMLElement>('.qzk-update-bar');
  expect(bar?.style.width ?? null).toBe(phase === 'downloading' ? '37%' : phase === 'ready' ? '100%' : null);
});

test('Escape dismisses only in "offered" and "error"', () => {
  for (const [phase, dismissed] of [
    ['offered', true],
    ['error', true],
    ['downloading', false],
    ['ready', false],
  ] as const) {
    const calls = render(state(phase));
    escape();
    expect(calls, phase).toEqual(dismissed ? ['dismiss'] : []);
    expect(dialog()!.open).toBe(true);
  }
});

test('notes are text with their line breaks, never markup; empty notes have no body', () => {
  render(state('offered', { notes: '<img src=x onerror=alert(1)>\nline two' }), 'de');
  const notes = container.querySelector('.qzk-dialog-body .qzk-update-notes')!;
  expect(notes.textContent).toBe('<img src=x onerror=alert(1)>\nline two');
  expect(notes.querySelector('img')).toBeNull();
  expect(container.querySelector('.qzk-dialog-title')!.textContent).toBe('Neue Version 0.5.0');
  render(state('offered'), 'de');
  expect(container.querySelector('.qzk-dialog-body')).toBeNull();
});

test('languages: five rows, English for an unknown code, Chinese when none is given', () => {
  const later = (lang?: string) => {
    render(state('ready'), lang);
    return container.querySelector('.qzk-btn-ghost')!.textContent;
  };
  expect([later('en'), later('zh'), later('de'), later('ja'), later('es'), later('fr'), later()]).toEqual([
    'Later',
    '稍后',
    'Später',
    '後で',
    'Más tarde',
    'Later',
    '稍后',
  ]);
});

/** The application's wiring: the hook's controller rendered by the dialog. */
function Root_({ adapter }: { adapter: UpdateAdapter }) {
  const controller = useUpdateController(adapter, { checkSchedule: { initialDelayMs: 10_000, intervalMs: 14_400_000 } });
  return (
    <UpdateDialog
      snapshot={controller.getSnapshot()}
      lang="en"
      onAccept={controller.accept}
      onDismiss={controller.dismiss}
      onRetry={controller.retry}
      onInstall={controller.installAndRelaunch}
    />
  );
}

test('scheduled offer, a download that stalls until the updater gives up, then retry and "Later"', async () => {
  vi.useFakeTimers();
  let attempts = 0;
  const adapter: UpdateAdapter = {
    check: vi.fn(async () => ({ version: '0.5.0', notes: 'n' })),
    // The updater answers a stalled transfer with its error after 60 s without bytes.
    downloadAndInstall: vi.fn(
      (onPercent: (p: number) => void) =>
        new Promise<void>((ok, fail) => {
          attempts += 1;
          onPercent(12);
          if (attempts === 1) setTimeout(() => fail(new Error('update: the download stalled')), 60_000);
          else ok();
        }),
    ),
    relaunch: vi.fn(),
  };
  view.render(<Root_ adapter={adapter} />);
  await act(() => vi.advanceTimersByTimeAsync(9_999));
  expect(dialog()).toBeNull();
  await act(() => vi.advanceTimersByTimeAsync(1));
  expect(dialog()!.open).toBe(true);

  act(() => container.querySelector<HTMLButtonElement>('.qzk-btn-primary')!.click());
  expect(container.querySelector('.qzk-update-status')!.textContent).toBe('Downloading update… 12%');
  expect(buttons()).toEqual([]);
  await act(() => vi.advanceTimersByTimeAsync(60_000));
  expect(container.querySelector('.qzk-update-status')!.textContent).toBe('Update download failed.');
  expect(buttons()).toEqual(['qzk-btn qzk-btn-ghost:Later', 'qzk-btn qzk-btn-primary:Retry']);

  await act(async () => container.querySelector<HTMLButtonElement>('.qzk-btn-primary')!.click());
  expect(buttons()).toEqual(['qzk-btn qzk-btn-ghost:Later', 'qzk-btn qzk-btn-primary:Install and Restart']);
  act(() => container.querySelector<HTMLButtonElement>('.qzk-btn-ghost')!.click());
  expect(dialog()).toBeNull();
  expect(adapter.relaunch).not.toHaveBeenCalled();
});

test('unmounting ends the schedule', async () => {
  vi.useFakeTimers();
  const adapter: UpdateAdapter = { check: vi.fn(async () => null), downloadAndInstall: vi.fn(async () => {}), relaunch: vi.fn() };
  view.render(<Root_ adapter={adapter} />);
  view.render(<></>);
  await act(() => vi.advanceTimersByTimeAsync(20_000));
  expect(adapter.check).not.toHaveBeenCalled();
});
