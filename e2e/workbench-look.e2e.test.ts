// The built page's look: theme tokens in both palettes, the frame by window width, and text
// contrast against what is really behind it, composited through translucent layers.
import type { Page } from 'playwright';
import { describe, expect, test } from 'vitest';
import { dropFiles, makeImages, useWorkbench } from './workbench-harness';

const served = useWorkbench();

type Theme = 'dark' | 'light';

const TOKENS: [name: string, dark: string, light: string][] = [
  ['--bg', '#191b21', '#f6f6f8'],
  ['--surface', '#22252d', '#ffffff'],
  ['--surface-2', 'rgba(255, 255, 255, .045)', '#fafafb'],
  ['--border', 'rgba(255, 255, 255, .075)', 'rgba(0, 0, 0, .065)'],
  ['--border-strong', 'rgba(255, 255, 255, .14)', 'rgba(0, 0, 0, .11)'],
  ['--text', '#f1f2f6', '#1c1e24'],
  ['--text-2', '#a3aab8', '#676e7b'],
  ['--brand', '#5588ff', '#2f6bf3'],
  ['--brand-strong', '#6d99ff', '#2458d6'],
  ['--brand-soft', 'rgba(31, 95, 191, .28)', '#ecf0fe'],
  ['--danger', '#f2656a', '#e5484d'],
  ['--danger-strong', '#ef4444', '#8f2827'],
  ['--danger-soft', 'rgba(248, 113, 113, .14)', '#fef3f2'],
  ['--danger-line', '#6b2726', '#f0c8c4'],
  ['--ok', '#3ecf74', '#2aa35d'],
  ['--warn', '#e6a23c', '#d98a12'],
  ['--focus-ring', 'rgba(85, 136, 255, .42)', 'rgba(47, 107, 243, .3)'],
  ['--radius-md', '9px', '9px'],
  ['--radius-lg', '14px', '14px'],
  ['--shadow-overlay', '0 10px 34px rgba(10, 14, 22, .4)', '0 10px 34px rgba(10, 14, 22, .4)'],
  ['--inset', 'rgba(255, 255, 255, .065)', 'rgba(118, 118, 128, .075)'],
  ['--switch-off', 'rgba(120, 124, 138, .55)', 'rgba(120, 120, 128, .3)'],
  ['--thumb', '#f4f5f8', '#ffffff'],
  ['--checker-a', '#20242e', '#f0f0f0'],
  ['--checker-b', '#181b22', '#ffffff'],
  // The application's own: figures in the ok and warn colours, stage overlays, scroll bars.
  ['--ok-text', '#3ecf74', '#1b7f45'],
  ['--warn-text', '#e6a23c', '#9a5d07'],
  ['--crop-tint', 'rgba(85, 136, 255, .1)', 'rgba(47, 107, 243, .08)'],
  ['--mosaic-tint', 'rgba(242, 101, 106, .12)', 'rgba(229, 72, 77, .1)'],
  ['--scrollbar', 'rgba(255, 255, 255, .2)', 'rgba(0, 0, 0, .22)'],
  // Aliases follow the palette they name.
  ['--pane', '#22252d', '#ffffff'],
  ['--text-weak', '#a3aab8', '#676e7b'],
  ['--primary', '#5588ff', '#2f6bf3'],
  ['--primary-strong', '#6d99ff', '#2458d6'],
  ['--primary-soft', 'rgba(31, 95, 191, .28)', '#ecf0fe'],
  ['--radius', '14px', '14px'],
  ['--radius-sm', '9px', '9px'],
  ['--shadow', '0 1px 2px rgba(16, 24, 40, .05), 0 10px 28px -14px rgba(16, 24, 40, .14)', '0 1px 2px rgba(16, 24, 40, .05), 0 10px 28px -14px rgba(16, 24, 40, .14)'],
  ['--rail-w', '264px', '264px'],
  ['--sidebar-w', 'clamp(312px, 24vw, 372px)', 'clamp(312px, 24vw, 372px)'],
  ['--topbar-h', '58px', '58px'],
];

async function openAt(width: number, theme: Theme, height = 900): Promise<Page> {
  const { page } = await served.open();
  await page.setViewportSize({ width, height });
  await setTheme(page, theme);
  return page;
}

async function setTheme(page: Page, theme: Theme): Promise<void> {
  await page.evaluate((light) => document.documentElement.classList.toggle('light', light), theme === 'light');
}

async function addImages(page: Page): Promise<void> {
  const images = await makeImages(page, [
    { name: 'harbour-at-dusk-with-a-long-name.png', width: 640, height: 420, left: '#e87b3a', right: '#3a7be8' },
    { name: 'portrait.jpg', width: 300, height: 480, left: '#44aa99', right: '#aa4499', type: 'image/jpeg' },
    { name: 'logo.png', width: 200, height: 200, left: '#ffffff', right: '#000000' },
  ]);
  await dropFiles(page, images);
  await page.waitForFunction(() => document.querySelectorAll('[data-pane="rail"] .file-item').length === 3);
}

describe('theme tokens', () => {
  test.each<Theme>(['dark', 'light'])('%s palette on the root element', async (theme) => {
    const page = await openAt(1400, theme);
    const column = theme === 'dark' ? 1 : 2;
    const rows = TOKENS.map((row) => ({ name: row[0], expected: row[column] }));
    // Each token and its expected value are resolved through the same property of a probe, so
    // equal colours compare equal however the built sheet spells them.
    const values = await page.evaluate((list) => {
      const probe = document.body.appendChild(document.createElement('div'));
      const property = (value: string) => (/\dpx\s+\d/.test(value) ? 'box-shadow' : /px|vw/.test(value) ? 'width' : 'color');
      const resolve = (value: string, as: string) => {
        probe.style.setProperty(as, value);
        return getComputedStyle(probe).getPropertyValue(as);
      };
      const style = getComputedStyle(document.documentElement);
      const out = list.map(({ name, expected }) => {
        const as = property(expected);
        return { name, got: resolve(`var(${name})`, as), want: resolve(expected, as) };
      });
      // The scroll bars of the box that scrolls follow the theme with the page.
      const box = getComputedStyle(document.querySelector('.app-scroll')!);
      const scroller = { scheme: box.colorScheme, bar: box.scrollbarColor, want: resolve('var(--scrollbar) transparent', 'scrollbar-color') };
      probe.remove();
      return { tokens: out, scheme: style.colorScheme, scroller, chev: style.getPropertyValue('--chev') };
    }, rows);
    expect(values.tokens.map((t) => `${t.name}: ${t.got}`)).toEqual(values.tokens.map((t) => `${t.name}: ${t.want}`));
    expect(values.tokens.every((t) => t.want !== '')).toBe(true);
    expect(values.scheme).toBe(theme);
    expect(values.scroller.scheme).toBe(theme);
    expect(values.scroller.want).not.toBe('auto');
    expect(values.scroller.bar).toBe(values.scroller.want);
    // The select arrow is drawn in the theme's secondary text colour.
    expect(decodeURIComponent(values.chev)).toContain(theme === 'dark' ? "stroke='#a3aab8'" : "stroke='#676e7b'");
    await page.context().close();
  });

  test('the kit section precedes the application section in the one style sheet', async () => {
    const page = await openAt(1400, 'dark');
    const order = await page.evaluate(() => {
      const sheets = [...document.styleSheets].filter((s) => s.href === null || !s.href.startsWith('data:'));
      const texts = sheets.flatMap((s) => [...s.cssRules].map((r) => r.cssText));
      return { sheets: sheets.length, kit: texts.findIndex((t) => t.startsWith('.qzk-')), app: texts.findIndex((t) => t.startsWith('.workbench')) };
    });
    expect(order.sheets).toBe(1);
    expect(order.kit).toBeGreaterThanOrEqual(0);
    expect(order.kit).toBeLessThan(order.app);
    await page.context().close();
  });
});

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
}

interface Frame {
  rail: Box;
  canvas: Box;
  sidebar: Box;
  topbar: Box;
  footer: Box;
  viewport: { width: number; height: number };
  /** The box under the title bar scrolls (the page itself never does). */
  pageScrolls: boolean;
  /** The sidebar's body overflows its box and scrolls inside it. */
  sidebarBodyScrolls: boolean;
}

async function measureFrame(page: Page): Promise<Frame> {
  return page.evaluate(() => {
    const root = document.querySelector('.app-scroll')!;
    const box = (selector: string) => {
      const r = document.querySelector(selector)!.getBoundingClientRect();
      return { left: r.left, top: r.top + root.scrollTop, right: r.right, bottom: r.bottom + root.scrollTop, width: r.width };
    };
    const body = document.querySelector<HTMLElement>('[data-pane="sidebar"] .pane-body')!;
    const page = document.scrollingElement!;
    if (page.scrollHeight > page.clientHeight + 1) throw new Error('the page itself scrolls');
    return {
      rail: box('[data-pane="rail"]'),
      canvas: box('[data-pane="canvas"]'),
      sidebar: box('[data-pane="sidebar"]'),
      topbar: box('.topbar'),
      footer: box('.app-footer'),
      viewport: { width: innerWidth, height: innerHeight },
      pageScrolls: root.scrollHeight > root.clientHeight + 1,
      sidebarBodyScrolls: body.scrollHeight > body.clientHeight + 1 && getComputedStyle(body).overflowY === 'auto',
    };
  });
}

const near = (a: number, b: number) => Math.abs(a - b) <= 1;

describe('frame by window width', () => {
  const CASES: { width: number; layout: 'three' | 'two' | 'one'; sidebar?: number }[] = [
    { width: 1600, layout: 'three', sidebar: 372 },
    { width: 1400, layout: 'three', sidebar: 336 },
    { width: 1200, layout: 'three', sidebar: 312 },
    { width: 1181, layout: 'three', sidebar: 312 },
    { width: 1180, layout: 'two' },
    { width: 900, layout: 'two' },
    { width: 821, layout: 'two' },
    { width: 820, layout: 'one' },
    { width: 700, layout: 'one' },
  ];

  test.each(CASES)('$width px: $layout', async ({ width, layout, sidebar }) => {
    // A short window, so that a tall sidebar must scroll somewhere.
    const page = await openAt(width, 'dark', 640);
    await addImages(page);
    await page.click('.tabs button:nth-child(4)'); // the watermark tab
    await page.click('[data-pane="sidebar"] .seg-col button:nth-child(2)'); // a text watermark, so the panel grows
    const f = await measureFrame(page);
    if (layout === 'three') {
      expect(near(f.rail.width, 264)).toBe(true);
      expect(near(f.sidebar.width, sidebar!)).toBe(true);
      expect(f.rail.right).toBeLessThan(f.canvas.left);
      expect(f.canvas.right).toBeLessThan(f.sidebar.left);
      expect(near(f.rail.top, f.sidebar.top)).toBe(true);
      // The frame fills the window exactly; the panes scroll inside themselves.
      expect(f.pageScrolls).toBe(false);
      expect(near(f.footer.bottom, f.viewport.height)).toBe(true);
      expect(f.sidebarBodyScrolls).toBe(true);
    } else if (layout === 'two') {
      expect(near(f.rail.width, 264)).toBe(true);
      expect(f.rail.right).toBeLessThan(f.canvas.left);
      expect(near(f.rail.top, f.canvas.top)).toBe(true);
      expect(f.canvas.bottom - f.canvas.top).toBeGreaterThanOrEqual(360 - 1);
      // The sidebar spans both columns underneath; the page scrolls, not the sidebar.
      expect(f.sidebar.top).toBeGreaterThan(f.canvas.bottom);
      expect(near(f.sidebar.left, f.rail.left)).toBe(true);
      expect(near(f.sidebar.right, f.canvas.right)).toBe(true);
      expect(f.pageScrolls).toBe(true);
      expect(f.sidebarBodyScrolls).toBe(false);
    } else {
      expect(f.canvas.top).toBeGreaterThan(f.rail.bottom);
      expect(f.sidebar.top).toBeGreaterThan(f.canvas.bottom);
      for (const pane of [f.rail, f.canvas, f.sidebar]) expect(near(pane.left, f.rail.left) && near(pane.right, f.rail.right)).toBe(true);
      expect(f.pageScrolls).toBe(true);
      expect(f.sidebarBodyScrolls).toBe(false);
    }
    // Nothing sticks out of the window sideways.
    expect(await page.evaluate(() => document.scrollingElement!.scrollWidth <= innerWidth)).toBe(true);
    expect(await page.evaluate(() => document.querySelector('.app-scroll')!.scrollWidth <= innerWidth)).toBe(true);
    expect(near(f.topbar.top, 0) && f.topbar.bottom <= f.rail.top).toBe(true);
    await page.context().close();
  });

  test('stages take no touch scrolling, so a drag on them always edits', async () => {
    const page = await openAt(1400, 'light');
    await addImages(page);
    const touch = (selector: string) => page.$eval(selector, (el) => getComputedStyle(el).touchAction);
    expect(await touch('.compare')).toBe('none');
    await page.click('.mode-switch button:nth-child(2)');
    await page.waitForSelector('.region-stage');
    expect(await touch('.region-stage')).toBe('none');
    await page.context().close();
  });

  test('the maximized class pads the whole application by 8 px', async () => {
    const page = await openAt(1400, 'dark');
    const inset = () => page.evaluate(() => document.querySelector('.topbar')!.getBoundingClientRect().left);
    expect(await inset()).toBe(0);
    await page.evaluate(() => document.documentElement.classList.add('maximized'));
    expect(await inset()).toBe(8);
    expect(await page.evaluate(() => document.querySelector('.app-footer')!.getBoundingClientRect().bottom)).toBe(900 - 8);
    await page.evaluate(() => document.documentElement.classList.remove('maximized'));
    expect(await inset()).toBe(0);
    await page.context().close();
  });
});

describe('kit controls under the application rules', () => {
  test.each<Theme>(['dark', 'light'])('a hovered ghost button of the kit keeps its own look (%s)', async (theme) => {
    const page = await openAt(1400, theme);
    await addImages(page);
    await page.click('[data-pane="rail"] .pane-head button.danger');
    const cancel = page.locator('dialog[open] .qzk-btn-ghost');
    await cancel.hover();
    const look = await cancel.evaluate((el) => {
      const s = getComputedStyle(el);
      const probe = document.body.appendChild(document.createElement('div'));
      probe.style.background = 'var(--surface-2)';
      probe.style.color = 'var(--text)';
      const want = { background: getComputedStyle(probe).backgroundColor, color: getComputedStyle(probe).color };
      probe.remove();
      return { border: s.borderTopColor, background: s.backgroundColor, color: s.color, padding: s.padding, want };
    });
    // The application's generic hover border and padding do not reach kit buttons.
    expect(look.border).toBe('rgba(0, 0, 0, 0)');
    expect(look.background).toBe(look.want.background);
    expect(look.color).toBe(look.want.color);
    expect(look.padding).not.toBe('7px 12px');
    await page.context().close();
  });
});

interface Reading {
  text: string;
  ratio: number;
  needed: number;
  /** Read over a picture of the stage, against black and white as well. */
  onPicture: boolean;
  where: string;
}

/** Every visible text of the page with its contrast ratio against the colours composited behind it. */
function readContrast(page: Page): Promise<Reading[]> {
  return page.evaluate(() => {
    type RGBA = [number, number, number, number];
    const probe = document.createElement('canvas').getContext('2d', { willReadFrequently: true })!;
    const parse = (css: string): RGBA => {
      probe.clearRect(0, 0, 1, 1);
      probe.fillStyle = '#000';
      probe.fillStyle = css;
      probe.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = probe.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    };
    const over = (top: RGBA, under: RGBA): RGBA => {
      const a = top[3];
      return [top[0] * a + under[0] * (1 - a), top[1] * a + under[1] * (1 - a), top[2] * a + under[2] * (1 - a), 1];
    };
    const channel = (v: number) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    const lum = (c: RGBA) => 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
    const ratio = (a: RGBA, b: RGBA) => {
      const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    };
    const root = getComputedStyle(document.documentElement);
    const accentFills = ['--brand', '--brand-strong', '--danger', '--danger-strong', '--brand-soft', '--danger-soft'].map((n) =>
      parse(root.getPropertyValue(n)).join(),
    );
    const plainInks = ['--text', '--text-2'].map((n) => parse(root.getPropertyValue(n)).join());
    const colours = (image: string) => (image.match(/rgba?\([^)]*\)|#[0-9a-f]{3,8}\b/gi) ?? []).map(parse);

    const visible = (el: Element) => {
      const r = el.getBoundingClientRect();
      if (r.width < 1 || r.height < 1) return false;
      for (let e: Element | null = el; e; e = e.parentElement) {
        const s = getComputedStyle(e);
        if (s.visibility === 'hidden' || s.display === 'none' || Number(s.opacity) === 0) return false;
      }
      return true;
    };
    const modal = document.querySelector('dialog[open]');
    const readings: { text: string; ratio: number; needed: number; where: string; onPicture: boolean }[] = [];
    const elements = [...document.querySelectorAll('body *')].filter((el) => {
      // The brand mark is a logotype, not text to read.
      if (el.closest('svg, script, style, option, .brand-mark')) return false;
      if (modal && !modal.contains(el)) return false;
      // Inactive controls are exempt, as for any reader.
      if (el.closest(':disabled')) return false;
      const own = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
      const field = el instanceof HTMLSelectElement || (el instanceof HTMLInputElement && ['text', 'number'].includes(el.type) && el.value !== '');
      return (own || field) && visible(el);
    });
    for (const el of elements) {
      // Layers from the element out to the page; the canvas behind everything is the root's colour.
      const chain: Element[] = [];
      for (let e: Element | null = el; e; e = e.parentElement) chain.push(e);
      let bases: RGBA[] = [parse(getComputedStyle(document.documentElement).backgroundColor)];
      if (bases[0][3] === 0) bases = [parse(getComputedStyle(document.body).backgroundColor)];
      if (bases[0][3] === 0) bases = [[255, 255, 255, 1]];
      // A picture under a text of the stage may be anything from black to white.
      const stage = el.closest('.compare, .region-stage');
      // The stage draws its pictures on canvases that stand as images.
      const onPicture = stage !== null && stage.querySelector('img, canvas[role="img"]') !== null && !el.closest('.compare-empty, .wm-empty-hint');
      let alpha = 1;
      let fill = '';
      for (const e of chain.reverse()) {
        const s = getComputedStyle(e);
        if (e === document.documentElement) continue;
        if (e instanceof HTMLDialogElement && e.open) {
          // The modal's backdrop dims the page behind it.
          const backdrop = parse(getComputedStyle(e, '::backdrop').backgroundColor);
          bases = bases.map((b) => over(backdrop, b));
        }
        if (stage === e && onPicture) bases = [...bases, [0, 0, 0, 1], [255, 255, 255, 1]];
        const images = colours(s.backgroundImage);
        const colour = parse(s.backgroundColor);
        if (colour[3] > 0) {
          bases = bases.map((b) => over(colour, b));
          fill = colour.join();
        }
        if (images.length > 0) {
          bases = bases.flatMap((b) => images.map((c) => over(c, b)));
          fill = images[0].join();
        }
        alpha *= Number(s.opacity);
      }
      const ink = parse(getComputedStyle(el).color);
      ink[3] *= alpha;
      const worst = Math.min(...bases.map((b) => ratio(over(ink, b), b)));
      // Body and secondary text keep to 4.5 on any fill; only texts set in white or an accent on
      // an accent or danger fill (buttons, badges, chips) may go down to 3.
      const accent = accentFills.includes(fill) && !plainInks.includes(parse(getComputedStyle(el).color).join());
      const name = el.tagName.toLowerCase() + (el.className && typeof el.className === 'string' ? `.${el.className.split(' ').join('.')}` : '');
      const text = el instanceof HTMLInputElement || el instanceof HTMLSelectElement ? `[${el.value}]` : el.textContent!.trim().slice(0, 40);
      readings.push({ text, ratio: Math.round(worst * 100) / 100, needed: accent ? 3 : 4.5, where: name, onPicture });
    }
    return readings;
  });
}

async function expectReadable(page: Page, what: string, least = 6, overPicture = false): Promise<void> {
  // The pulsing render hint is measured at rest, so wait for the live render to finish.
  await page.waitForFunction(() => document.querySelector('.rendering-hint:not(.render-error)') === null, undefined, { timeout: 30000 });
  const readings = await readContrast(page);
  expect(readings.length, `${what}: texts found`).toBeGreaterThanOrEqual(least);
  if (overPicture) expect(readings.filter((r) => r.onPicture).map((r) => r.text), `${what}: texts over the picture`).not.toEqual([]);
  const poor = readings.filter((r) => r.ratio < r.needed);
  expect(poor, what).toEqual([]);
}

describe('text contrast', () => {
  test.each<Theme>(['dark', 'light'])('workbench, settings and a confirm dialog in the %s theme', async (theme) => {
    const page = await openAt(1400, theme);
    await addImages(page);
    await expectReadable(page, 'batch export', 6, true);
    for (const tab of [2, 3, 4, 5]) {
      await page.click(`.tabs button:nth-child(${tab})`);
      if (tab === 4) await page.click('[data-pane="sidebar"] .seg-col button:nth-child(2)');
      await expectReadable(page, `batch tab ${tab}`);
    }
    await page.click('.run-button');
    // Off the button again, so the run button is read at rest.
    await page.mouse.move(0, 0);
    await page.waitForSelector('[data-pane="rail"] .results-list .delta-down, [data-pane="rail"] .results-list .delta-up');
    await expectReadable(page, 'results');
    await page.click('.mode-switch button:nth-child(2)');
    await expectReadable(page, 'single mode');

    await page.click('[data-pane="rail"] .pane-head button.danger');
    await page.waitForSelector('dialog[open]');
    await expectReadable(page, 'confirm dialog', 4);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('dialog[open]') === null);

    await page.click('.topbar-actions button');
    await page.waitForSelector('.settings-page');
    await expectReadable(page, 'settings');
    await page.context().close();
  });
});
