// The real program on its own X server: at the window's starting size the workbench lays out
// in two columns, every pane inside the window and nothing cut off.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startProgram, type DesktopProgram } from './desktop-program';

let app: DesktopProgram;

beforeAll(async () => {
  app = await startProgram({
    screen: 'xvfb',
    prefix: 'morwick-look-',
    readyTimeoutMs: 60000,
    ready: () => document.readyState === 'complete' && document.querySelector('[data-pane="sidebar"]') !== null,
  });
});

afterAll(async () => {
  await app?.stop('SIGKILL');
});

test('the starting window shows two columns with the sidebar underneath and nothing clipped', async () => {
  const layout = await app.page.evaluate(() => {
    const box = (el: Element) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top + scrollY, right: r.right, bottom: r.bottom + scrollY };
    };
    const pane = (name: string) => box(document.querySelector(`[data-pane="${name}"]`)!);
    const panes = [...document.querySelectorAll<HTMLElement>('.pane')];
    const app = document.querySelector('.app')!;
    return {
      viewport: [innerWidth, innerHeight],
      rail: pane('rail'),
      canvas: pane('canvas'),
      sidebar: pane('sidebar'),
      topbar: box(document.querySelector('.topbar')!),
      firstChildTop: box(app.firstElementChild!).top,
      pageWidth: document.scrollingElement!.scrollWidth,
      // A pane clips its overflow, so content sticking out of it would be lost.
      clippedPanes: panes.filter((p) => p.scrollHeight > p.clientHeight + 1 || p.scrollWidth > p.clientWidth + 1).map((p) => p.dataset.pane),
      outside: [...app.querySelectorAll('*')].filter((el) => el.getBoundingClientRect().right > innerWidth + 0.5).length,
    };
  });
  expect(layout.viewport).toEqual([1100, 780]);
  // Rail and canvas side by side, the sidebar across both below them.
  expect(layout.rail.right).toBeLessThan(layout.canvas.left);
  expect(Math.abs(layout.rail.top - layout.canvas.top)).toBeLessThanOrEqual(1);
  expect(layout.sidebar.top).toBeGreaterThan(layout.canvas.bottom);
  expect(Math.abs(layout.sidebar.left - layout.rail.left)).toBeLessThanOrEqual(1);
  expect(Math.abs(layout.sidebar.right - layout.canvas.right)).toBeLessThanOrEqual(1);
  // The page begins at the window's top edge and nothing leaves the window sideways.
  expect(layout.firstChildTop).toBe(0);
  expect(layout.topbar.bottom).toBeLessThanOrEqual(layout.rail.top);
  expect(layout.pageWidth).toBeLessThanOrEqual(1100);
  expect(layout.outside).toBe(0);
  expect(layout.clippedPanes).toEqual([]);
});
