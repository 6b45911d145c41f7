// The application's styles on the real components, in a real browser: rail rows, the sidebar's
// tabs and the recipe field at the narrowest pane widths in every language, and the stage's overlays.
import { act, type ReactNode } from 'react';
import { afterEach, describe, expect, test } from 'vitest';
import { APP_LANGS, i18n, LangProvider } from '../kit';
import '../kit/styles/kit.css';
import './styles.css';
import { render } from '../test-support/mount';
import type { EditMap } from './edits';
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

  test("the sidebar's tabs stay on one row with no label cut, and a chosen tab scrolls into view", () => {
    show(
      lang,
      <aside className="pane" data-pane="sidebar" style={{ width: NARROWEST_SIDEBAR }}>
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
    const row = document.querySelector('.tabs')!;
    const tabs = [...row.querySelectorAll<HTMLElement>('button')];
    expect(tabs).toHaveLength(5);
    expect(new Set(tabs.map((tab) => Math.round(rect(tab).top))).size).toBe(1);
    for (const tab of tabs) expect(tab.scrollWidth).toBeLessThanOrEqual(tab.clientWidth);
    const last = tabs[tabs.length - 1];
    act(() => last.click());
    expect(rect(last).right).toBeLessThanOrEqual(rect(row).right + 0.5);
    expect(rect(last).left).toBeGreaterThanOrEqual(rect(row).left - 0.5);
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
});
