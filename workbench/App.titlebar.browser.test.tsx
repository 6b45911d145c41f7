import { afterAll, afterEach, expect, test } from 'vitest';
import { i18n, LangProvider } from '../kit';
import { mountRoot, type MountedRoot } from '../test-support/mount';
import { until } from '../test-support/wait';
import { App } from './App';

const previousLang = i18n.getLang();
i18n.setLang('de');
afterAll(() => i18n.setLang(previousLang));

const commands: string[] = [];
const fakeBridge = {
  os: 'linux',
  async invoke(command: string) {
    commands.push(command);
    if (command === 'plugin:window|is_maximized') return false;
    if (command === 'plugin:event|listen') return 1;
    return null;
  },
  channel: () => 1,
  closeChannel: () => {},
};

let view: MountedRoot;

function mount() {
  view = mountRoot();
  view.render(
    <LangProvider>
      <App />
    </LangProvider>,
  );
}

afterEach(() => {
  // Before the bridge goes: the title bar removes its listener through it.
  view.unmount();
  delete (window as unknown as { __MORWICK__?: unknown }).__MORWICK__;
  commands.length = 0;
});

test('in a plain browser there is no title bar', async () => {
  mount();
  await until(() => view.container.querySelector('[data-pane="rail"]') !== null);
  expect(view.container.querySelector('.qzk-winheader')).toBeNull();
  expect(commands).toEqual([]);
});

test('on the desktop the title bar leads the page in the current language, and a modal dialog makes it inert', async () => {
  (window as unknown as { __MORWICK__: unknown }).__MORWICK__ = fakeBridge;
  mount();
  await until(() => view.container.querySelector('.qzk-winheader') !== null);
  const slot = view.container.querySelector('.app')!.firstElementChild as HTMLElement;
  expect(slot.querySelector('.qzk-winheader-brand')!.textContent).toBe('Zentrova');
  const buttons = [...slot.querySelectorAll('button')];
  expect(buttons.map((b) => b.getAttribute('aria-label'))).toEqual(['Minimieren', 'Maximieren', 'Schließen']);
  buttons[0].click();
  await until(() => commands.includes('plugin:window|minimize'));
  expect(slot.inert).toBe(false);

  const input = view.container.querySelector<HTMLInputElement>('input[type="file"]')!;
  const files = new DataTransfer();
  files.items.add(new File([new Uint8Array([1])], 'a.png', { type: 'image/png' }));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  const clear = () => [...view.container.querySelectorAll<HTMLButtonElement>('.pane-head button')].find((b) => b.textContent === i18n.t('rail.clear'));
  await until(() => clear() !== undefined);
  clear()!.click();
  await until(() => view.container.querySelector('dialog[open]') !== null);
  expect(slot.inert).toBe(true);

  const cancel = [...view.container.querySelectorAll<HTMLButtonElement>('dialog button')].find((b) => b.textContent === i18n.t('confirm.cancel'))!;
  cancel.click();
  await until(() => view.container.querySelector('dialog') === null);
  expect(slot.inert).toBe(false);
  buttons[2].click();
  await until(() => commands.includes('plugin:window|close'));
});
