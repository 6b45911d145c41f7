// The real program on an X server with a window manager: at the window's starting size the
// workbench lays out in two columns under the title bar with nothing cut off, and only the part
// under the title bar scrolls; maximised, the whole application sits inside an 8 px frame, which
// goes again on restore.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startProgram, until, type DesktopProgram } from './desktop-program';
import { startDesktop, type Desktop } from './window-manager';

let desktop: Desktop;
let app: DesktopProgram;

beforeAll(async () => {
  desktop = await startDesktop();
  app = await startProgram({
    env: desktop.env,
    prefix: 'morwick-look-',
    readyTimeoutMs: 60000,
    ready: () => document.querySelector('.qzk-winheader') !== null && document.querySelector('[data-pane="sidebar"]') !== null,
  });
});

afterAll(async () => {
  await app?.stop('SIGKILL');
  desktop?.close();
});

test('the starting window shows the title bar, then two columns with the sidebar underneath, nothing clipped', async () => {
  const layout = await app.page.evaluate(() => {
    const scroller = document.querySelector('.app-scroll')!;
    const box = (el: Element) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top + scroller.scrollTop, right: r.right, bottom: r.bottom + scroller.scrollTop };
    };
    const pane = (name: string) => box(document.querySelector(`[data-pane="${name}"]`)!);
    const panes = [...document.querySelectorAll<HTMLElement>('.pane')];
    const root = document.querySelector('.app')!;
    return {
      viewport: [innerWidth, innerHeight],
      header: box(document.querySelector('.qzk-winheader')!),
      // The box under the title bar: it starts below the bar and holds the only scroll bar.
      scroller: { ...box(scroller), scrolls: scroller.scrollHeight > scroller.clientHeight + 1 },
      pageScrolls: document.scrollingElement!.scrollHeight > innerHeight,
      rail: pane('rail'),
      canvas: pane('canvas'),
      sidebar: pane('sidebar'),
      topbar: box(document.querySelector('.topbar')!),
      pageWidth: document.scrollingElement!.scrollWidth,
      // A pane clips its overflow, so content sticking out of it would be lost.
      clippedPanes: panes.filter((p) => p.scrollHeight > p.clientHeight + 1 || p.scrollWidth > p.clientWidth + 1).map((p) => p.dataset.pane),
      outside: [...root.querySelectorAll('*')].filter((el) => el.getBoundingClientRect().right > innerWidth + 0.5).length,
      // The header's buttons: their size and how far each icon's centre is off the button's.
      buttons: [...document.querySelectorAll('.qzk-winheader-btn')].map((b) => {
        const r = b.getBoundingClientRect();
        const i = b.querySelector('svg')!.getBoundingClientRect();
        return {
          size: [r.width, r.height],
          off: Math.max(Math.abs(i.left + i.width / 2 - (r.left + r.width / 2)), Math.abs(i.top + i.height / 2 - (r.top + r.height / 2))),
        };
      }),
    };
  });
  expect(layout.viewport).toEqual([1100, 780]);
  // The title bar first, across the whole window; the application's top bar below it. The page is
  // taller than the window, and only the box under the title bar scrolls.
  expect(layout.header).toMatchObject({ left: 0, top: 0, right: 1100 });
  expect(layout.pageScrolls).toBe(false);
  expect(layout.scroller.scrolls).toBe(true);
  expect(layout.scroller.top).toBeGreaterThanOrEqual(layout.header.bottom - 0.5);
  expect(layout.topbar.top).toBeGreaterThanOrEqual(layout.header.bottom - 0.5);
  expect(layout.topbar.bottom).toBeLessThanOrEqual(layout.rail.top);
  // Rail and canvas side by side, the sidebar across both below them.
  expect(layout.rail.right).toBeLessThan(layout.canvas.left);
  expect(Math.abs(layout.rail.top - layout.canvas.top)).toBeLessThanOrEqual(1);
  expect(layout.sidebar.top).toBeGreaterThan(layout.canvas.bottom);
  expect(Math.abs(layout.sidebar.left - layout.rail.left)).toBeLessThanOrEqual(1);
  expect(Math.abs(layout.sidebar.right - layout.canvas.right)).toBeLessThanOrEqual(1);
  // Nothing leaves the window sideways or is cut off inside a pane.
  expect(layout.pageWidth).toBeLessThanOrEqual(1100);
  expect(layout.outside).toBe(0);
  expect(layout.clippedPanes).toEqual([]);
  // Scrolling leaves the title bar where it is.
  const afterScroll = await app.page.evaluate(async () => {
    const scroller = document.querySelector('.app-scroll')!;
    scroller.scrollTo(0, scroller.scrollHeight);
    await new Promise((r) => requestAnimationFrame(r));
    const top = document.querySelector('.qzk-winheader')!.getBoundingClientRect().top;
    const moved = scroller.scrollTop;
    scroller.scrollTo(0, 0);
    return { top, moved };
  });
  expect(afterScroll.moved).toBeGreaterThan(100);
  expect(afterScroll.top).toBe(0);
  // The application's button padding and icon gap do not reach the header's buttons.
  expect(layout.buttons.length).toBe(3);
  for (const button of layout.buttons) {
    expect(button.size).toEqual([32, 26]);
    expect(button.off).toBeLessThanOrEqual(1);
  }
});

const frame = () =>
  app.page.evaluate(() => {
    const header = document.querySelector('.qzk-winheader')!.getBoundingClientRect();
    const footer = document.querySelector('.app-footer')!.getBoundingClientRect();
    const scroller = document.querySelector('.app-scroll')!;
    return {
      maximized: document.documentElement.classList.contains('maximized'),
      width: innerWidth,
      header: { left: header.left, top: header.top, right: header.right },
      // Room left under the footer, when nothing scrolls.
      under: innerHeight - (footer.bottom + scroller.scrollTop),
      scrolls: scroller.scrollHeight > scroller.clientHeight + 1 || document.scrollingElement!.scrollHeight > innerHeight,
    };
  });

test('maximising frames the application by 8 px; restoring removes the frame', async () => {
  const middle = '.qzk-winheader-controls button:nth-child(2)';
  const before = await frame();
  expect(before.header).toEqual({ left: 0, top: 0, right: before.width });

  await app.page.click(middle);
  const maximised = await until(async () => {
    const f = await frame();
    return f.maximized && f.width === 1280 && f.header.left === 8 ? f : undefined;
  }, 'the maximised, framed page', 15000);
  expect(maximised.header).toEqual({ left: 8, top: 8, right: 1280 - 8 });
  // 1280 px wide is the three-pane layout: the frame closes under the footer too.
  expect(maximised.scrolls).toBe(false);
  expect(maximised.under).toBe(8);

  await app.page.click(middle);
  const restored = await until(async () => {
    const f = await frame();
    return !f.maximized && f.width === 1100 ? f : undefined;
  }, 'the restored page', 15000);
  expect(restored.header).toEqual({ left: 0, top: 0, right: restored.width });
});

/** Where the photo shows in the canvas pane: the compare view's fitted picture or the stage's image box. */
const photoOnScreen = () =>
  app.page.evaluate(() => {
    const shown = document.querySelector<HTMLCanvasElement>('[data-pane="canvas"] .compare canvas.compare-after');
    const stage = document.querySelector('[data-pane="canvas"] .region-stage .image-box');
    let photo: { top: number; bottom: number; left: number; right: number } | null = null;
    if (stage) photo = stage.getBoundingClientRect();
    else if (shown && shown.width > 0 && !shown.hasAttribute('aria-busy')) {
      const r = shown.getBoundingClientRect();
      const s = Math.min(r.width / shown.width, r.height / shown.height);
      const [w, h] = [shown.width * s, shown.height * s];
      photo = { left: r.left + (r.width - w) / 2, right: r.left + (r.width + w) / 2, top: r.top + (r.height - h) / 2, bottom: r.top + (r.height + h) / 2 };
    }
    const scroller = document.querySelector('.app-scroll')!;
    return {
      photo: photo && { top: photo.top, bottom: photo.bottom, left: photo.left, right: photo.right },
      below: document.querySelector('.topbar')!.getBoundingClientRect().bottom,
      window: [innerWidth, innerHeight],
      scrolled: scroller.scrollTop,
    };
  });

test('with seven files and a report the whole photo is on screen in both modes, at the starting size and maximised', async () => {
  await app.page.evaluate(async () => {
    const transfer = new DataTransfer();
    for (let i = 0; i < 7; i++) {
      // A tall photo first, so that the stage's height decides its fit.
      const [w, h] = i === 0 ? [600, 900] : [1200, 800];
      const canvas = new OffscreenCanvas(w, h);
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = `hsl(${i * 45} 60% 50%)`;
      ctx.fillRect(0, 0, w, h);
      transfer.items.add(new File([await canvas.convertToBlob({ type: 'image/png' })], `photo-${i}.png`, { type: 'image/png' }));
    }
    const zone = document.querySelector('.dropzone')!;
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await app.page.waitForFunction(() => document.querySelectorAll('[data-pane="rail"] .file-item').length === 7);
  await app.page.click('.run-button');
  await app.page.waitForFunction(() => document.querySelectorAll('[data-pane="rail"] .results-list .file-item').length === 7, { timeout: 60_000 });
  const middle = '.qzk-winheader-controls button:nth-child(2)';
  const settled = () => app.page.waitForFunction(() => document.querySelector('.rendering-hint') === null && document.querySelector('[data-pane="canvas"] canvas.picture:not([aria-busy])'), { timeout: 30_000 });
  for (const size of ['starting', 'maximised'] as const) {
    if (size === 'maximised') {
      await app.page.click(middle);
      await until(async () => (await frame()).maximized && (await frame()).width === 1280, 'the maximised page', 15000);
    }
    for (const mode of [1, 2]) {
      await app.page.click(`.mode-switch button:nth-child(${mode})`);
      await settled();
      // Clicking scrolled the sidebar into view: back to the top, where the canvas is.
      await app.page.evaluate(() => document.querySelector('.app-scroll')!.scrollTo(0, 0));
      const seen = await until(async () => {
        const s = await photoOnScreen();
        return s.photo ? s : undefined;
      }, 'the photo');
      const where = `${size}, ${mode === 1 ? 'batch' : 'single image'}: ${JSON.stringify(seen)}`;
      expect(seen.scrolled, where).toBe(0);
      expect(seen.photo!.top, where).toBeGreaterThanOrEqual(seen.below);
      expect(seen.photo!.bottom, where).toBeLessThanOrEqual(seen.window[1]);
      expect(seen.photo!.right, where).toBeLessThanOrEqual(seen.window[0]);
    }
  }
  await app.page.click(middle);
  await until(async () => !(await frame()).maximized, 'the restored page', 15000);
});
