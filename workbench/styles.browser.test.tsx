// The application's styles on the real components, in a real browser: rail rows and the recipe field
// at the narrowest pane widths and the sidebar's tabs at every sidebar width, in every language, and
// the stage's overlays.
import { act, type ReactNode } from 'react';
import { afterEach, describe, expect, test } from 'vitest';
import { page } from 'vitest/browser';
import { APP_LANGS, i18n, LangProvider } from '../kit';
import '../kit/styles/kit.css';
import './styles.css';
import { contrastRatio, over, parseColour } from '../kit/styles/contrast';
import { mountRoot, render } from '../test-support/mount';
import { until } from '../test-support/wait';
import { CanvasEditor } from './canvas/CanvasEditor';
import { SingleStage } from './canvas/SingleStage';
import type { EditMap } from './edits';
import { heldAsIs } from './held';
import { DEFAULT_OPTIONS } from './options';
import { FileList } from './rail/FileList';
import { RecipesPanel } from './recipes/RecipesPanel';
import { Sidebar } from './Sidebar';

let shown: ReturnType<typeof render> | undefined;

afterEach(() => {
  shown?.unmount();
  shown = undefined;
  document.documentElement.classList.remove('light');
  i18n.setLang('en');
});

function show(lang: string, content: ReactNode) {
  i18n.setLang(lang as Parameters<typeof i18n.setLang>[0]);
  shown = render(<LangProvider>{content}</LangProvider>);
}

const rect = (el: Element) => el.getBoundingClientRect();
/** The narrowest sidebar: 24 % of the window is below 312 px up to a window of 1300 px. */
const NARROWEST_SIDEBAR = 312;
/** The narrowest canvas inside its pane: the three panes at 1181 px, or two columns at the smallest window (860 px). */
const NARROWEST_CANVAS = 507;

describe.each(APP_LANGS)('at the narrowest pane widths, %s', (lang) => {
  test("an edited file's rail row keeps a readable part of its name, the badge and the size, all inside the row", () => {
    const files = [new File([new Uint8Array(1234)], 'harbour-at-dusk-with-a-long-name.png', { type: '' })];
    const edits: EditMap = new Map([[0, { crop: { x: 0, y: 0, width: 0.5, height: 0.5 } }]]);
    show(
      lang,
      <aside className="pane" data-pane="rail" style={{ width: 'var(--rail-w)' }}>
        <div className="pane-body">
          <FileList files={files} selectedIndex={0} onSelect={() => {}} onRemove={() => {}} disabled={false} edits={edits} />
        </div>
      </aside>,
    );
    const row = document.querySelector('.file-item')!;
    const name = row.querySelector('.file-name')!;
    const badge = row.querySelector<HTMLElement>('.file-badge')!;
    const meta = row.querySelector<HTMLElement>('.file-meta')!;
    expect(rect(document.querySelector('[data-pane="rail"]')!).width).toBe(264);
    // About a dozen characters of the name stay in view.
    expect(rect(name).width).toBeGreaterThanOrEqual(100);
    for (const whole of [badge, meta]) expect(whole.scrollWidth).toBeLessThanOrEqual(whole.clientWidth);
    const inner = { left: rect(row).left + 1, right: rect(row).right - 1 };
    const outside = [...row.querySelectorAll('*')].filter((el) => rect(el).left < inner.left - 0.5 || rect(el).right > inner.right + 0.5);
    expect(outside.map((el) => el.className)).toEqual([]);
  });

  test('the single-image tools and the crop ratio share one line on the narrowest canvas, so a tool switch never rewraps the bar', () => {
    show(
      lang,
      <div style={{ width: NARROWEST_CANVAS, height: 500, display: 'flex', flexDirection: 'column' }}>
        <CanvasEditor
          file={null}
          result={null}
          edit={{ crop: { x: 0, y: 0, width: 0.5, height: 0.5 }, mosaic: { mode: 'pixelate', pixelSize: 24, regions: [{ x: 0, y: 0, width: 0.2, height: 0.2 }] } }}
          mode="single"
          tool="crop"
          options={DEFAULT_OPTIONS}
          onToolChange={() => {}}
          onCropChange={() => {}}
          onMosaicChange={() => {}}
          onWatermarkChange={() => {}}
          onChooseFiles={() => {}}
        />
      </div>,
    );
    const line = (selector: string) => [...document.querySelectorAll(selector)].map((el) => Math.round(rect(el).top + rect(el).height / 2));
    const controls = line('.canvas-controls > *');
    expect(controls).toHaveLength(2);
    expect(new Set(controls).size).toBe(1);
    // Both undo chips fit beside each other on the status line.
    const chips = line('.canvas-status > .chip');
    expect(chips).toHaveLength(2);
    expect(new Set(chips).size).toBe(1);
    for (const chip of document.querySelectorAll<HTMLElement>('.canvas-status > .chip')) expect(rect(chip).right).toBeLessThanOrEqual(rect(document.querySelector('.canvas-status')!).right);
  });

  test("the recipe name's placeholder fits its field", () => {
    show(
      lang,
      <aside className="pane" data-pane="sidebar" style={{ width: NARROWEST_SIDEBAR }}>
        <div className="pane-body">
          <div className="panel">
            <RecipesPanel options={DEFAULT_OPTIONS} onApply={() => {}} disabled={false} />
          </div>
        </div>
      </aside>,
    );
    const field = document.getElementById('recipe-name') as HTMLInputElement;
    const s = getComputedStyle(field);
    const measure = document.createElement('canvas').getContext('2d')!;
    measure.font = `${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
    const room = field.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    expect(measure.measureText(field.placeholder).width).toBeLessThanOrEqual(room);
    // The save button stays level with the field or goes under it whole, never beside a cut field.
    const save = document.querySelector<HTMLElement>('.recipes button.primary')!;
    expect(save.scrollWidth).toBeLessThanOrEqual(save.clientWidth);
  });
});

/** Every sidebar width the layouts give beside the canvas: the narrowest, the one at 1400 px, the widest. */
const SIDEBAR_WIDTHS = [NARROWEST_SIDEBAR, 336, 372];
const TAB_CASES = APP_LANGS.flatMap((lang) => SIDEBAR_WIDTHS.map((width) => ({ lang, width })));

test.each(TAB_CASES)("the sidebar's tabs show every label whole at $width px in $lang, with nothing to scroll, and stay put when chosen", ({ lang, width }) => {
  show(
    lang,
    <aside className="pane" data-pane="sidebar" style={{ width }}>
      <Sidebar
        options={DEFAULT_OPTIONS}
        onChange={() => {}}
        disabled={false}
        fileCount={0}
        progress={null}
        onRun={() => {}}
        mode="batch"
        onModeChange={() => {}}
        tool="compare"
        hasSelection={false}
        edit={undefined}
        onEditChange={() => {}}
      />
    </aside>,
  );
  const row = document.querySelector<HTMLElement>('.tabs')!;
  const tabs = [...row.querySelectorAll<HTMLElement>('button')];
  expect(tabs).toHaveLength(5);
  const boxes = () => tabs.map((tab) => [rect(tab).left, rect(tab).top, rect(tab).width].map(Math.round).join(' ')).concat(String(rect(row).height));
  const laidOut = boxes();
  for (const tab of tabs) {
    act(() => tab.click());
    expect(tab.classList.contains('active')).toBe(true);
    // The label, in bold now, fits its tab and the tab lies inside the row.
    expect(tab.scrollWidth, tab.textContent!).toBeLessThanOrEqual(tab.clientWidth);
    expect(rect(tab).left).toBeGreaterThanOrEqual(rect(row).left);
    expect(rect(tab).right).toBeLessThanOrEqual(rect(row).right);
    expect(boxes()).toEqual(laidOut);
    // What reserves the bold width stays out of the tab's name.
    expect(page.getByRole('tab', { name: tab.textContent!, exact: true }).elements()).toEqual([tab]);
  }
  expect(row.scrollWidth).toBeLessThanOrEqual(row.clientWidth);
  expect(getComputedStyle(row).overflowX).toBe('visible');
});

describe.each(['dark', 'light'] as const)('stage overlays, %s theme', (theme) => {
  test('the crop rectangle and a mosaic region are outlines with at most a faint tint, so the picture shows', () => {
    document.documentElement.classList.toggle('light', theme === 'light');
    show(
      'en',
      <div className="region-stage" style={{ width: 400, height: 300 }}>
        <div className="image-box" style={{ left: 0, top: 0, width: 400, height: 300 }}>
          <div className="region-rect crop" style={{ left: 0, top: 0, width: '100%', height: '100%' }}>
            <span>crop</span>
          </div>
          <div className="region-rect mosaic" style={{ left: '60%', top: '20%', width: '20%', height: '30%' }} />
        </div>
      </div>,
    );
    for (const selector of ['.region-rect.crop', '.region-rect.mosaic']) {
      const s = getComputedStyle(document.querySelector(selector)!);
      const fill = /rgba?\(([^)]*)\)/.exec(s.backgroundColor)![1].split(',').map(Number);
      const alpha = fill.length === 4 ? fill[3] : 1;
      expect(alpha, `${selector} fill`).toBeLessThanOrEqual(0.15);
      expect(s.backgroundImage).toBe('none');
      expect(s.borderTopWidth).toBe('2px');
      expect(s.borderTopColor).not.toMatch(/rgba\(.*,\s*0(\.\d+)?\)$/);
    }
  });

  test("the watermark tool's empty hint lies on a backing of its own, readable over any picture", async () => {
    document.documentElement.classList.toggle('light', theme === 'light');
    const canvas = new OffscreenCanvas(320, 200);
    const ctx = canvas.getContext('2d')!;
    ctx.fillStyle = '#808080';
    ctx.fillRect(0, 0, 320, 200);
    const file = new File([await canvas.convertToBlob({ type: 'image/png' })], 'plain.png', { type: 'image/png' });
    // Left to React's scheduler: the stage lays the picture out once it has loaded.
    mountRoot().render(
      <LangProvider>
        <div style={{ width: 400, height: 300, display: 'flex', flexDirection: 'column' }}>
          <SingleStage
            file={file}
            edit={undefined}
            tool="watermark"
            onWatermarkChange={() => {}}
            live={null}
            source={heldAsIs(file)}
            sourceFailed={false}
            logoUrl={null}
            cropRatio="free"
            cropOnShown={null}
            regionsOnShown={[]}
            onSelection={() => {}}
          />
        </div>
      </LangProvider>,
    );
    await until(() => document.querySelector('.wm-empty-hint') !== null, 'the hint over the picture');
    const hint = document.querySelector<HTMLElement>('.wm-empty-hint')!;
    expect(hint.textContent).toBe(i18n.t('single.wmAddOnCanvas'));
    // The text and its backing, from the text out to the stage: every layer on the way is opaque
    // or clear, so what lies under the backing is the backing alone, never the picture.
    const text = hint.querySelector<HTMLElement>('span')!;
    expect(text.textContent).toBe(hint.textContent);
    const backing = parseColour(getComputedStyle(text).backgroundColor);
    expect(backing.a).toBe(1);
    for (let el: HTMLElement | null = text; el && !el.classList.contains('region-stage'); el = el.parentElement) expect(getComputedStyle(el).opacity).toBe('1');
    const ink = over(parseColour(getComputedStyle(text).color), backing);
    expect(contrastRatio(ink, backing)).toBeGreaterThanOrEqual(4.5);
    // The backing holds the whole text and lies on the picture.
    const picture = rect(document.querySelector('.image-box')!);
    expect(rect(text).left).toBeGreaterThanOrEqual(picture.left);
    expect(rect(text).right).toBeLessThanOrEqual(picture.right);
    expect(text.scrollWidth).toBeLessThanOrEqual(text.clientWidth);
  });
});
