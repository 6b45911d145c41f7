// The workbench's frame at the window sizes the program starts and maximises at, with a full rail
// (seven files and a run's report): the photo is whole on screen in both modes, and nothing that
// comes and goes while editing (a render's hint, a tool's own control, a shorter tab) moves it or
// the sidebar's tabs.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { commands, page } from 'vitest/browser';
import { i18n, LangProvider } from '../kit';
import '../kit/styles/kit.css';
import './styles.css';
import { mountRoot, type MountedRoot } from '../test-support/mount';
import { framesRendered, until } from '../test-support/wait';
import { fittedBox, isShown } from '../test-support/shown-picture';
import { App } from './App';
import './canvas/stage-test-support';

i18n.setLang('en');

async function picture(name: string, width: number, height: number, hue: number): Promise<File> {
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = `hsl(${hue} 60% 50%)`;
  ctx.fillRect(0, 0, width, height);
  return new File([await canvas.convertToBlob({ type: 'image/png' })], name, { type: 'image/png' });
}

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const box = (el: Element): Box => {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
};
const q = (selector: string) => document.querySelector<HTMLElement>(selector)!;


/** The photo of the single-image stage: its fitted box. */
const stagePhoto = () => box(q('[data-pane="canvas"] .image-box'));

function expectOnScreen(what: string, b: Box): void {
  const topbar = box(q('.topbar'));
  expect(b.top, `${what} top`).toBeGreaterThanOrEqual(topbar.bottom);
  expect(b.bottom, `${what} bottom`).toBeLessThanOrEqual(innerHeight);
  expect(b.left, `${what} left`).toBeGreaterThanOrEqual(0);
  expect(b.right, `${what} right`).toBeLessThanOrEqual(innerWidth);
}

const round = (b: Box) => [b.left, b.top, b.right, b.bottom].map((v) => Math.round(v * 2) / 2);

const SIZES = [
  { width: 1100, height: 780, layout: 'two columns' },
  { width: 1400, height: 900, layout: 'three panes' },
];

describe.each(SIZES)('$width x $height ($layout), seven files and a report', ({ width, height, layout }) => {
  let view: MountedRoot;
  const scroller = () => q('.app-scroll');

  beforeAll(async () => {
    await page.viewport(width, height);
    view = mountRoot({ style: 'height:100%' });
    view.render(
      <LangProvider>
        <App />
      </LangProvider>,
    );
    await until(() => view.container.querySelector('[data-pane="rail"]') !== null, 'the workbench');
    // A tall photo first, so it is selected and its fit depends on the stage's height.
    const chosen = new DataTransfer();
    chosen.items.add(await picture('tall.png', 600, 900, 200));
    for (let i = 1; i < 7; i++) chosen.items.add(await picture(`wide-${i}.png`, 1200, 800, i * 45));
    const input = view.container.querySelector<HTMLInputElement>('.app > input[type="file"]')!;
    input.files = chosen.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => view.container.querySelectorAll('[data-pane="rail"] .file-item').length === 7, 'seven files');
    q('.run-button').click();
    await until(() => view.container.querySelectorAll('[data-pane="rail"] .results-list .file-item').length === 7, 'the report', 60_000);
  });

  afterAll(() => view.unmount());

  test('batch: the compare view fills the free height beside the rail, never more, and shows the whole photo, also after a resize', async () => {
    scroller().scrollTop = 0;
    const after = () => view.container.querySelector('.compare .compare-after');
    // Measured once the picture is settled: the live render landed (it replaces the run's result on
    // show) and is drawn.
    const settled = () => view.container.querySelector('[data-pane="canvas"] .rendering-hint:not(.render-error)') === null && isShown(after());
    await until(settled, 'the processed photo settled');
    // The row ends 14 px above the visible area's bottom (two columns) or above the footer (three panes).
    const bottom = () => (layout === 'two columns' ? box(scroller()).bottom - 14 : box(q('.app-footer')).top - 14);
    const expectFitted = (what: string) => {
      expect(box(q('[data-pane="canvas"]')).bottom, what).toBeCloseTo(bottom(), 0);
      expect(box(q('[data-pane="rail"]')).bottom, what).toBeCloseTo(bottom(), 0);
      expectOnScreen(`${what}: compare view`, box(q('.compare')));
      expectOnScreen(`${what}: photo`, fittedBox(after()!));
    };
    expectFitted('as opened');
    // The rail's list scrolls inside the rail.
    const railBody = q('[data-pane="rail"] .pane-body');
    expect(railBody.scrollHeight).toBeGreaterThan(railBody.clientHeight);
    await page.viewport(width, height - 100);
    await until(() => Math.abs(box(q('[data-pane="canvas"]')).bottom - bottom()) < 1 && settled(), 'the row follows the window');
    expectFitted('a shorter window');
    await page.viewport(width, height);
    await until(() => Math.abs(box(q('[data-pane="canvas"]')).bottom - bottom()) < 1 && settled(), 'the row follows the window back');
    expectFitted('the window as it was');
  });

  test('single image: the whole photo is on screen, and neither a tool switch nor a pending render moves it', async () => {
    scroller().scrollTop = 0;
    [...document.querySelectorAll<HTMLButtonElement>('.mode-switch button')][1].click();
    await until(() => view.container.querySelector('.region-stage .image-box') !== null && view.container.querySelector('.rendering-hint') === null, 'the stage', 30_000);
    expectOnScreen('stage', box(q('.region-stage')));
    expectOnScreen('photo', stagePhoto());
    const placed = round(stagePhoto());
    const tools = () => [...document.querySelectorAll<HTMLButtonElement>('.canvas-tools .seg button')];
    for (const [index, name] of [[1, 'mosaic'], [0, 'crop'], [2, 'watermark'], [1, 'mosaic']] as const) {
      tools()[index].click();
      await until(() => tools()[index].classList.contains('active'), name);
      await framesRendered();
      expect(round(stagePhoto()), `the photo with the ${name} tool`).toEqual(placed);
    }
    // A mosaic region drawn: its chip comes, a render runs and lands; the photo stays where it was.
    const photo = stagePhoto();
    const from = { x: photo.left + (photo.right - photo.left) * 0.3, y: photo.top + (photo.bottom - photo.top) * 0.3 };
    const to = { x: from.x + 60, y: from.y + 60 };
    // The hint may come and go between two polls: every change of the page while it shows is looked at.
    const hinted = () => view.container.querySelector('.rendering-hint') !== null;
    const whilePending: string[] = [];
    let pendingSeen = false;
    const observer = new MutationObserver(() => {
      if (!hinted()) return;
      pendingSeen = true;
      const now = round(stagePhoto());
      if (JSON.stringify(now) !== JSON.stringify(placed)) whilePending.push(JSON.stringify(now));
    });
    observer.observe(view.container, { subtree: true, childList: true, attributes: true, characterData: true });
    await commands.pointer([{ type: 'down', ...from }, { type: 'move', x: from.x + 30, y: from.y + 30 }, { type: 'move', ...to }, { type: 'up', ...to }]);
    await until(() => pendingSeen && !hinted(), 'the render landed', 30_000);
    observer.disconnect();
    expect(whilePending, 'the photo while the render is pending').toEqual([]);
    expect(view.container.querySelector('.canvas-tools .chip')).not.toBeNull();
    expect(round(stagePhoto()), 'after the render').toEqual(placed);
    [...document.querySelectorAll<HTMLButtonElement>('.mode-switch button')][0].click();
    await until(() => view.container.querySelector('.compare') !== null, 'batch mode again');
  });

  test('scrolled to the end, switching the sidebar tabs moves neither the tab row nor the panel', async () => {
    const sidebar = q('[data-pane="sidebar"]');
    const body = () => sidebar.querySelector<HTMLElement>('.pane-body')!;
    scroller().scrollTop = scroller().scrollHeight;
    body().scrollTop = body().scrollHeight;
    const row = q('[data-pane="sidebar"] .tabs');
    expectOnScreen('tab row', box(row));
    const placed = [round(box(row)), round(box(body()))];
    for (const tab of [...row.querySelectorAll<HTMLButtonElement>('button')].reverse()) {
      tab.click();
      await until(() => tab.classList.contains('active'), tab.textContent!);
      await framesRendered();
      expect([round(box(row)), round(box(body()))], tab.textContent!).toEqual(placed);
    }
  });
});
