import { afterAll, afterEach, expect, test } from 'vitest';
import { createRoot, type Root } from 'react-dom/client';
import { i18n, LangProvider } from '../kit';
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

async function until(check: () => boolean) {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 20));
  expect(check()).toBe(true);
}

let root: Root | undefined;
let container: HTMLDivElement;

function mount() {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  root.render(
    <LangProvider>
      <App />
    </LangProvider>,
  );
}

afterEach(() => {
  root?.unmount();
  container.remove();
  delete (window as unknown as { __MORWICK__?: unknown }).__MORWICK__;
  commands.length = 0;
});

test('in a plain browser there is no title bar', async () => {
  mount();
  await until(() => container.querySelector('[data-pane="rail"]') !== null);
  expect(container.querySelector('.qzk-winheader')).toBeNull();
  expect(commands).toEqual([]);
});

test('on the desktop the title bar leads the page in the current language, and a modal dialog makes it inert', async () => {
  (window as unknown as { __MORWICK__: unknown }).__MORWICK__ = fakeBridge;
  mount();
  await until(() => container.querySelector('.qzk-winheader') !== null);
  const slot = container.querySelector('.app')!.firstElementChild as HTMLElement;
  expect(slot.querySelector('.qzk-winheader-brand')!.textContent).toBe('Zentrova');
  const buttons = [...slot.querySelectorAll('button')];
  expect(buttons.map((b) => b.getAttribute('aria-label'))).toEqual(['Minimieren', 'Maximieren', 'Schließen']);
  buttons[0].click();
  await until(() => commands.includes('plugin:window|minimize'));
  expect(slot.inert).toBe(false);

  const input = container.querySelector<HTMLInputElement>('input[type="file"]')!;
  const files = new DataTransfer();
  files.items.add(new File([new Uint8Array([1])], 'a.png', { type: 'image/png' }));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  const clear = () => [...container.querySelectorAll<HTMLButtonElement>('.pane-head button')].find((b) => b.textContent === i18n.t('rail.clear'));
  await until(() => clear() !== undefined);
  clear()!.click();
  await until(() => container.querySelector('dialog[open]') !== null);
  expect(slot.inert).toBe(true);

  const cancel = [...container.querySelectorAll<HTMLButtonElement>('dialog button')].find((b) => b.textContent === i18n.t('confirm.cancel'))!;
  cancel.click();
  await until(() => container.querySelector('dialog') === null);
  expect(slot.inert).toBe(false);
  buttons[2].click();
  await until(() => commands.includes('plugin:window|close'));
});
