import { afterEach, describe, expect, test, vi } from 'vitest';
import { mountRoot, type MountedRoot } from '../../test-support/mount';
import { DRAG_REGION_ATTRIBUTE, WindowHeader, type WindowHeaderProps } from './WindowHeader';
import { isMacLike } from './isMacLike';
import { WINDOW_HEADER_TEXT } from './windowHeaderText';
import '../styles/kit.css';

let view: MountedRoot;

function render(props: Partial<WindowHeaderProps> = {}) {
  const handlers = { onMinimize: vi.fn(), onMaximize: vi.fn(), onClose: vi.fn() };
  view = mountRoot({ commit: 'sync' });
  view.render(<WindowHeader title="Zentrova" {...handlers} {...props} />);
  const header = view.container.querySelector('header')!;
  const buttons = [...header.querySelectorAll('button')];
  return { header, buttons, handlers };
}

// The user agent as a page reads it, for the Mac-like cases.
function fakeNavigator(userAgent: string, maxTouchPoints: number | undefined) {
  vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(userAgent);
  vi.spyOn(navigator, 'maxTouchPoints', 'get').mockReturnValue(maxTouchPoints as number);
}

afterEach(() => vi.restoreAllMocks());

const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36';
const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36';

describe('WindowHeader', () => {
  test('the bar and the brand are drag regions; the buttons and their drawings are not', () => {
    fakeNavigator(LINUX, 0);
    const { header, buttons, handlers } = render({ lang: 'en' });
    expect(header.className).toBe('qzk-winheader');
    expect(header.hasAttribute(DRAG_REGION_ATTRIBUTE)).toBe(true);
    expect(header.hasAttribute('data-macos')).toBe(false);
    const [brand, controls] = [...header.children];
    expect(brand.className).toBe('qzk-winheader-brand');
    expect(brand.textContent).toBe('Zentrova');
    expect(brand.hasAttribute(DRAG_REGION_ATTRIBUTE)).toBe(true);
    expect(controls.className).toBe('qzk-winheader-controls');
    expect(header.children).toHaveLength(2);

    expect(buttons.map((b) => b.getAttribute('aria-label'))).toEqual(['Minimize', 'Maximize', 'Close']);
    expect(buttons.map((b) => b.className)).toEqual(['qzk-winheader-btn', 'qzk-winheader-btn', 'qzk-winheader-btn qzk-winheader-close']);
    for (const button of buttons) {
      expect(button.type).toBe('button');
      expect(button.closest('[data-morwick-drag-region]')).toBe(header);
      for (const node of [button, ...button.querySelectorAll('*')]) expect(node.hasAttribute(DRAG_REGION_ATTRIBUTE)).toBe(false);
      const svg = button.querySelector('svg')!;
      expect(button.children).toHaveLength(1);
      expect([svg.getAttribute('viewBox'), svg.getAttribute('aria-hidden'), svg.getBoundingClientRect().width]).toEqual(['0 0 16 16', 'true', 14]);
      expect([svg.getAttribute('stroke'), svg.getAttribute('stroke-width'), svg.getAttribute('stroke-linecap')]).toEqual(['currentColor', '1.5', 'round']);
    }
    buttons[0].click();
    buttons[1].click();
    buttons[2].click();
    expect([handlers.onMinimize.mock.calls.length, handlers.onMaximize.mock.calls.length, handlers.onClose.mock.calls.length]).toEqual([1, 1, 1]);
  });

  test('the bar: 26 px buttons with 10 px above and below and a 1 px border under them, brand at the left, buttons at the right', () => {
    fakeNavigator(LINUX, 0);
    const { header, buttons } = render({ lang: 'en' });
    const bar = header.getBoundingClientRect();
    expect(bar.height).toBe(47);
    expect(header.querySelector('.qzk-winheader-brand')!.getBoundingClientRect().left - bar.left).toBeLessThan(20);
    expect(bar.right - buttons[2].getBoundingClientRect().right).toBeLessThan(20);
    expect(buttons[0].getBoundingClientRect().right).toBeLessThanOrEqual(buttons[1].getBoundingClientRect().left);
  });

  test('labels and tooltips in the five languages, English for any other', () => {
    fakeNavigator(LINUX, 0);
    const cases: [string, boolean, string[]][] = [
      ['en', false, ['Minimize', 'Maximize', 'Close']],
      ['zh', false, ['最小化', '最大化', '关闭']],
      ['de', true, ['Minimieren', 'Wiederherstellen', 'Schließen']],
      ['ja', true, ['最小化', '元に戻す', '閉じる']],
      ['es', false, ['Minimizar', 'Maximizar', 'Cerrar']],
      ['fr', true, ['Minimize', 'Restore', 'Close']],
      ['toString', false, ['Minimize', 'Maximize', 'Close']],
    ];
    for (const [lang, maximized, labels] of cases) {
      const { buttons } = render({ lang, maximized });
      expect(buttons.map((b) => b.getAttribute('aria-label')), lang).toEqual(labels);
      expect(buttons.map((b) => b.title), lang).toEqual(labels);
      view.unmount();
    }
    expect(Object.keys(WINDOW_HEADER_TEXT).sort()).toEqual(['de', 'en', 'es', 'ja', 'zh']);
  });

  test('the middle button follows `maximized` with its icon; without onMaximize there is none', () => {
    fakeNavigator(LINUX, 0);
    const normal = render({ lang: 'de', maximized: false }).buttons[1];
    expect(normal.querySelector('svg')!.innerHTML).toContain('<rect x="4" y="4" width="8" height="8" rx="1"');
    view.unmount();
    const restore = render({ lang: 'de', maximized: true }).buttons[1];
    expect(restore.getAttribute('aria-label')).toBe('Wiederherstellen');
    expect(restore.querySelector('rect')!.getAttribute('width')).toBe('6.5');
    expect(restore.querySelector('path')!.getAttribute('d')).toBe('M6 3.75H11.25A1 1 0 0 1 12.25 4.75V10');
    view.unmount();
    const { buttons } = render({ lang: 'en', onMaximize: undefined });
    expect(buttons.map((b) => b.getAttribute('aria-label'))).toEqual(['Minimize', 'Close']);
  });

  test('Mac-like systems get no buttons and data-macos; a touch device presenting as a Mac is not one', () => {
    const cases: [string, number | undefined, boolean][] = [
      [MAC, 0, true],
      [MAC, undefined, true],
      [MAC, 1, true],
      [MAC, 5, false],
      [LINUX, 0, false],
    ];
    for (const [agent, touch, mac] of cases) {
      fakeNavigator(agent, touch);
      expect(isMacLike(), `${agent} ${touch}`).toBe(mac);
      const { header, buttons } = render();
      expect(header.getAttribute('data-macos')).toBe(mac ? 'true' : null);
      expect(buttons).toHaveLength(mac ? 0 : 3);
      expect(header.querySelector('.qzk-winheader-controls') === null).toBe(mac);
      view.unmount();
      vi.restoreAllMocks();
    }
  });
});
