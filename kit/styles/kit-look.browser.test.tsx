import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { mountRoot, type MountedRoot } from '../../test-support/mount';
import { until } from '../../test-support/wait';
import { ConfirmDialog } from '../feedback/ConfirmDialog';
import { ToastStack } from '../feedback/ToastStack';
import { AboutPanel } from '../settings/AboutPanel';
import { GeneralPanel } from '../settings/GeneralPanel';
import { SegmentedControl } from '../settings/SegmentedControl';
import { UpdateDialog } from '../update/UpdateDialog';
import { WindowHeader } from '../window/WindowHeader';
import { contrastRatio, over, parseColour, type Rgba } from './contrast';
// The page's order: the kit's section first, the application's after it.
import './kit.css';
import '../../workbench/styles.css';

const THEMES = ['dark', 'light'] as const;
type Theme = (typeof THEMES)[number];

let view: MountedRoot;

beforeEach(() => {
  view = mountRoot({ commit: 'sync', style: 'padding:24px;width:560px' });
});

afterEach(() => {
  document.documentElement.classList.remove('light');
});

function show(theme: Theme, content: ReactNode) {
  document.documentElement.classList.toggle('light', theme === 'light');
  view.render(content);
}

const style = (el: Element) => getComputedStyle(el);
const byId = (id: string) => document.getElementById(id)!;

/** A host token as the browser resolves it, as a colour. */
function token(name: string): Rgba {
  const probe = document.createElement('i');
  probe.style.color = `var(${name})`;
  document.body.append(probe);
  const value = getComputedStyle(probe).color;
  probe.remove();
  return parseColour(value);
}

const opaque = (c: Rgba) => ({ ...c, a: 1 });
const rgb = (c: Rgba) => [c.r, c.g, c.b].map(Math.round);

function expectColour(actual: Rgba, expected: Rgba, tolerance = 0.5) {
  for (const [a, e] of rgb(actual).map((v, i) => [v, rgb(expected)[i]])) expect(Math.abs(a - e)).toBeLessThanOrEqual(tolerance);
  expect(actual.a).toBeCloseTo(expected.a, 2);
}

/** The page's own colour behind everything: the root's background, or the body's, which the canvas takes. */
function canvasColour(): Rgba {
  const rootBg = parseColour(style(document.documentElement).backgroundColor);
  const bodyBg = parseColour(style(document.body).backgroundColor);
  const white = { r: 255, g: 255, b: 255, a: 1 };
  return over(rootBg.a > 0 ? rootBg : bodyBg, white);
}

/** The colour that lies under an element: its own and its ancestors' fills composited, top-layer dialogs over the backdrop. */
function effectiveBackground(el: Element): Rgba {
  const layers: Rgba[] = [];
  let bottom = canvasColour();
  for (let node: Element | null = el; node; node = node.parentElement) {
    if (node === document.body || node === document.documentElement) break;
    const fill = parseColour(style(node).backgroundColor);
    if (fill.a > 0) layers.push(fill);
    if (node instanceof HTMLDialogElement && node.matches(':modal')) {
      const backdrop = parseColour(getComputedStyle(node, '::backdrop').backgroundColor);
      bottom = over(backdrop, bottom);
      break;
    }
  }
  return layers.reverse().reduce((under, layer) => over(layer, under), bottom);
}

/** Pixels of a region of the page, read back from a real screenshot, in CSS pixels. */
async function pixelsOf(el: HTMLElement): Promise<(x: number, y: number) => Rgba> {
  const base64 = await page.screenshot({ element: el, save: false });
  const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d')!;
  context.drawImage(bitmap, 0, 0);
  const scale = bitmap.width / el.getBoundingClientRect().width;
  return (x, y) => {
    const [r, g, b, a] = context.getImageData(Math.floor(x * scale), Math.floor(y * scale), 1, 1).data;
    return { r, g, b, a: a / 255 };
  };
}

describe.each(THEMES)('native controls, %s theme', (theme) => {
  function Controls() {
    return (
      <div>
        <label>
          <input id="off" type="checkbox" />
        </label>
        <input id="on" type="checkbox" defaultChecked />
        <input id="native" type="checkbox" data-qzk-native="" />
        <input id="box" type="checkbox" data-qzk-form="checkbox" defaultChecked />
        <input id="radio" type="radio" name="r" defaultChecked />
        <select id="select" defaultValue="b">
          <option value="a">A</option>
          <option value="b">B</option>
        </select>
        <input id="number" type="number" defaultValue={3} />
        <input id="slider" type="range" />
        <input id="file" type="file" accept="image/png" />
      </div>
    );
  }

  test('a checkbox is a 36 x 20 switch whose thumb moves to the right and whose track turns brand when checked', async () => {
    show(theme, <Controls />);
    const off = byId('off');
    const on = byId('on');
    for (const el of [off, on]) {
      const box = el.getBoundingClientRect();
      expect([box.width, box.height]).toEqual([36, 20]);
      expect(style(el).appearance).toBe('none');
      expect(style(el).backgroundImage).toContain('radial-gradient');
    }
    expectColour(parseColour(style(off).backgroundColor), token('--switch-off'));
    expectColour(parseColour(style(on).backgroundColor), token('--brand'));

    const thumb = token('--thumb');
    const under = effectiveBackground(view.container);
    for (const [el, track, thumbX, emptyX] of [
      [off, over(token('--switch-off'), under), 10, 26],
      [on, token('--brand'), 26, 10],
    ] as const) {
      const at = await pixelsOf(el);
      expectColour(opaque(at(thumbX, 10)), thumb, 12);
      expectColour(opaque(at(emptyX, 10)), track, 12);
    }
  });

  test('data-qzk-native keeps a native checkbox at the host size; the box form is 16 x 16 in brand with a tick', async () => {
    show(theme, <Controls />);
    const native = byId('native');
    expect(style(native).appearance).not.toBe('none');
    expect([native.getBoundingClientRect().width, native.getBoundingClientRect().height]).toEqual([15, 15]);
    const box = byId('box');
    expect([box.getBoundingClientRect().width, box.getBoundingClientRect().height]).toEqual([16, 16]);
    expect(style(box).borderRadius).toBe('5px');
    expectColour(parseColour(style(box).backgroundColor), token('--brand'));
    expect(style(box).backgroundImage).toContain('polyline');
  });

  test('a checked radio is a 16 px brand circle with a thumb-coloured dot', async () => {
    show(theme, <Controls />);
    const radio = byId('radio');
    const box = radio.getBoundingClientRect();
    expect([box.width, box.height]).toEqual([16, 16]);
    expect(style(radio).borderRadius).toBe('50%');
    const at = await pixelsOf(radio);
    expectColour(opaque(at(8, 8)), token('--thumb'), 12);
    expectColour(opaque(at(3, 8)), token('--brand'), 12);
  });

  test('a select is 30 high on the inset fill with the chevron; the host still sets its width', () => {
    show(theme, <Controls />);
    const select = byId('select');
    const s = style(select);
    expect(select.getBoundingClientRect().height).toBe(30);
    expectColour(parseColour(s.backgroundColor), token('--inset'));
    expect(s.backgroundImage).toMatch(/^url\(/);
    expect(s.backgroundRepeat).toBe('no-repeat');
    expect(s.paddingRight).toBe('28px');
    expect(s.fontSize).toBe('12.5px');
    expect(s.borderRadius).toBe(style(document.documentElement).getPropertyValue('--radius-md').trim());
    expect(select.getBoundingClientRect().width).toBe(select.parentElement!.getBoundingClientRect().width);
  });

  test('a focused number field shows the brand border, the surface fill and a 3 px ring', () => {
    show(theme, <Controls />);
    const field = byId('number') as HTMLInputElement;
    expect(field.getBoundingClientRect().height).toBe(30);
    expectColour(parseColour(style(field).backgroundColor), token('--inset'));
    field.focus();
    const s = style(field);
    expect(s.outlineStyle).toBe('none');
    expectColour(parseColour(s.borderTopColor), token('--brand'));
    expectColour(parseColour(s.backgroundColor), token('--surface'));
    const ring = /^(rgba?\([^)]*\)) 0px 0px 0px 3px$/.exec(s.boxShadow);
    expect(ring).not.toBeNull();
    expectColour(parseColour(ring![1]), token('--focus-ring'));
  });

  test("a file field is a 30 px field on the inset fill in the page's font, its chooser a kit button", async () => {
    show(theme, <div style={{ background: 'var(--surface)' }}><Controls /></div>);
    const field = byId('file') as HTMLInputElement;
    const s = style(field);
    expect(field.getBoundingClientRect().height).toBe(30);
    expect(s.fontFamily).toBe(style(document.body).fontFamily);
    expect(s.fontSize).toBe('12.5px');
    expectColour(parseColour(s.backgroundColor), token('--inset'));
    expect(s.borderRadius).toBe(style(document.documentElement).getPropertyValue('--radius-md').trim());
    const chooser = getComputedStyle(field, '::file-selector-button');
    expectColour(parseColour(chooser.backgroundColor), token('--surface'));
    expectColour(parseColour(chooser.borderTopColor), token('--border-strong'));
    expectColour(parseColour(chooser.color), token('--text'));
    // The "no file" text beside the chooser reads as secondary text does.
    const under = effectiveBackground(field);
    expect(contrastRatio(over(parseColour(s.color), under), under)).toBeGreaterThanOrEqual(4.5);
    // Still the engine's file chooser: it takes the keyboard focus and keeps its accept list.
    field.focus();
    expect(document.activeElement).toBe(field);
    expect(field.accept).toBe('image/png');
  });

  test('a slider keeps its native form in the brand accent', () => {
    show(theme, <Controls />);
    const slider = byId('slider');
    expect(style(slider).appearance).not.toBe('none');
    expectColour(parseColour(style(slider).accentColor), token('--brand'));
  });
});

describe.each(THEMES)('kit components, %s theme', (theme) => {
  test('the pressed segment is dark text on the thumb; a disabled control shows at half opacity and cannot be pressed', async () => {
    const pressed: string[] = [];
    const options = [
      { value: 'a', label: 'One' },
      { value: 'b', label: 'Two' },
    ];
    show(
      theme,
      <>
        <SegmentedControl ariaLabel="live" value="a" options={options} onChange={(v) => pressed.push(v)} />
        <SegmentedControl ariaLabel="off" value="a" options={options} onChange={(v) => pressed.push(v)} disabled />
      </>,
    );
    const [live, off] = [...document.querySelectorAll<HTMLElement>('.qzk-seg')];
    const chosen = live.querySelector('[aria-pressed="true"]')!;
    expectColour(parseColour(style(chosen).color), parseColour('#171a1f'));
    expectColour(parseColour(style(chosen).backgroundColor), token('--thumb'));
    expect(chosen.getBoundingClientRect().height).toBe(26);
    await userEvent.hover(chosen);
    expectColour(parseColour(style(chosen).backgroundColor), token('--thumb'));

    expect(style(off).opacity).toBe('0.5');
    expect(style(off.querySelector('button')!).opacity).toBe('1');
    await userEvent.click(off.querySelectorAll('button')[1], { force: true });
    await userEvent.click(live.querySelectorAll('button')[1]);
    expect(pressed).toEqual(['b']);
  });

  test('buttons keep their kit fills on hover against the host button rule', async () => {
    show(
      theme,
      <>
        <button className="qzk-btn qzk-btn-primary" id="primary">
          Go
        </button>
        <button className="qzk-btn qzk-btn-danger" id="danger">
          Delete
        </button>
        <button className="qzk-btn" id="plain">
          Check
        </button>
      </>,
    );
    await userEvent.hover(byId('primary'));
    expectColour(parseColour(style(byId('primary')).backgroundColor), token('--brand'));
    expectColour(parseColour(style(byId('primary')).color), parseColour('#ffffff'));
    await userEvent.hover(byId('danger'));
    expectColour(parseColour(style(byId('danger')).backgroundColor), token('--danger'));
    expect(style(byId('danger')).filter).toBe('brightness(0.96)');
    await userEvent.hover(byId('plain'));
    expectColour(parseColour(style(byId('plain')).backgroundColor), token('--surface-2'));
    expect(style(byId('plain')).padding).toBe('4px 10px');
  });
});

describe.each(THEMES)('hovered primary buttons, %s theme', (theme) => {
  // Read back from the screen: the hover shade is painted over the fill, which a computed colour does not show.
  test.each([
    ['the kit', 'qzk-btn qzk-btn-primary'],
    ['the application', 'primary'],
  ])('%s: white text reads at 3:1 on the painted fill', async (_, className) => {
    show(
      theme,
      <button className={className} id="go">
        Start
      </button>,
    );
    const button = byId('go');
    await userEvent.hover(button);
    expect(button.matches(':hover')).toBe(true);
    const pixel = await pixelsOf(button);
    const fill = pixel(4, button.getBoundingClientRect().height / 2);
    expectColour(parseColour(style(button).color), parseColour('#ffffff'));
    expect(contrastRatio(parseColour('#ffffff'), fill)).toBeGreaterThanOrEqual(3);
    // The hover still shows: the fill is visibly darker than the resting brand.
    expect(contrastRatio(token('--brand'), fill)).toBeGreaterThan(1.15);
  });
});

describe.each(THEMES)('window header, %s theme', (theme) => {
  // What a host's generic button rules typically carry; none of it may reach the header's buttons.
  const hostButtons = 'button { display: inline-flex; gap: 6px; padding: 7px 12px; line-height: 1.6 } button svg, button .btn-ico { margin-right: 5px }';

  test('its buttons are 32 x 26, 4 apart, with their icons centred, also under the host button rules', () => {
    const extra = document.createElement('style');
    extra.textContent = hostButtons;
    for (const hostile of [false, true]) {
      if (hostile) document.head.append(extra);
      show(theme, <WindowHeader title="Zentrova" lang="en" onMinimize={() => {}} onMaximize={() => {}} onClose={() => {}} />);
      const buttons = [...document.querySelectorAll<HTMLElement>('.qzk-winheader-btn')];
      expect(buttons).toHaveLength(3);
      for (const button of buttons) {
        const box = button.getBoundingClientRect();
        const icon = button.querySelector('svg')!.getBoundingClientRect();
        expect([box.width, box.height]).toEqual([32, 26]);
        expect([icon.width, icon.height]).toEqual([14, 14]);
        expect(Math.abs(icon.left + icon.width / 2 - (box.left + box.width / 2))).toBeLessThanOrEqual(1);
        expect(Math.abs(icon.top + icon.height / 2 - (box.top + box.height / 2))).toBeLessThanOrEqual(1);
      }
      expect(buttons[1].getBoundingClientRect().left - buttons[0].getBoundingClientRect().right).toBe(4);
    }
    extra.remove();
  });

  test('the bar sits on the surface with a bottom border; hover greys a button and turns close red with a white icon', async () => {
    show(theme, <WindowHeader title="Zentrova" lang="en" onMinimize={() => {}} onMaximize={() => {}} onClose={() => {}} />);
    const bar = document.querySelector<HTMLElement>('.qzk-winheader')!;
    expectColour(parseColour(style(bar).backgroundColor), token('--surface'));
    expect(style(bar).borderBottomWidth).toBe('1px');
    expect([style(bar).paddingTop, style(bar).paddingLeft]).toEqual(['10px', '12px']);
    expect(style(bar).userSelect).toBe('none');
    const brand = bar.querySelector<HTMLElement>('.qzk-winheader-brand')!;
    expect([style(brand).fontSize, style(brand).fontWeight]).toEqual(['14px', '600']);
    const [minimize, , close] = [...bar.querySelectorAll<HTMLElement>('.qzk-winheader-btn')];
    expectColour(parseColour(style(minimize).color), token('--text-2'));
    await userEvent.hover(minimize);
    expectColour(parseColour(style(minimize).backgroundColor), parseColour('#8b98a824'));
    expectColour(parseColour(style(minimize).color), token('--text'));
    await userEvent.hover(close);
    expectColour(parseColour(style(close).backgroundColor), token('--danger'));
    expectColour(parseColour(style(close).color), parseColour('#ffffff'));
    expectReadable(bar);
  });
});

/** Every element that shows text of its own, except hidden, disabled or dimmed ones. */
function textElements(scope: ParentNode): HTMLElement[] {
  return [...scope.querySelectorAll<HTMLElement>('*')].filter((el) => {
    const ownText = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
    if (!ownText || el.closest('[aria-hidden="true"], :disabled, [aria-disabled="true"]')) return false;
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  });
}

function expectReadable(scope: ParentNode) {
  const found = textElements(scope);
  expect(found.length).toBeGreaterThan(0);
  const faults: string[] = [];
  for (const el of found) {
    const background = effectiveBackground(el);
    const ratio = contrastRatio(over(parseColour(style(el).color), background), background);
    const needed = el.closest('.qzk-btn-primary, .qzk-btn-danger') ? 3 : 4.5;
    if (ratio < needed) faults.push(`"${el.textContent}" ${ratio.toFixed(2)} < ${needed}`);
  }
  expect(faults).toEqual([]);
}

const aboutLabels = {
  appName: 'Application',
  version: 'Version',
  checkUpdate: 'Check for updates',
  checking: 'Checking…',
  terms: 'Terms of service',
  privacy: 'Privacy policy',
  contact: 'Contact',
  report: 'Report a problem',
  openLogs: 'Log folder',
  openLogsBtn: 'Open',
  aboutHint: 'Everything runs on this device.',
};

describe.each(THEMES)('readable text, %s theme', (theme) => {
  test('settings widgets, About panel and toasts', () => {
    show(
      theme,
      // Set on the settings page's card, a plain surface.
      <div style={{ background: 'var(--surface)' }}>
        <GeneralPanel lang="en" onLang={() => {}} theme="dark" onTheme={() => {}} />
        <AboutPanel labels={aboutLabels} appName="Zentrova" version="1.4.2" onUpdateCheck={() => {}} onOpenLogs={() => {}} onOpenUrl={() => {}} reportSubject="x" />
        <ToastStack
          items={[
            { id: 1, kind: 'info', text: 'Saved to folder' },
            { id: 2, kind: 'ok', text: 'You are up to date' },
            { id: 3, kind: 'error', text: 'Could not check' },
          ]}
          onExpire={() => {}}
          durationMs={60000}
        />
      </div>,
    );
    expectReadable(document.body);
  });

  test("the results panel's error block on a pane", () => {
    show(
      theme,
      <div className="pane">
        <div className="results">
          <div className="errors">
            <p>broken.png:Could not decode</p>
          </div>
        </div>
      </div>,
    );
    expectReadable(document.querySelector('.errors')!);
  });

  test("the results panel's size figures, smaller and larger, in the rail's foot", () => {
    show(
      theme,
      <div className="pane" data-pane="rail">
        <div className="pane-foot">
          <div className="results">
            <ul className="file-list results-list">
              <li className="file-item">
                <span className="file-meta delta-down">2.0 MB → 600.0 KB(-71%)</span>
                <span className="file-meta delta-up">10.0 KB → 12.0 KB(+20%)</span>
              </li>
            </ul>
          </div>
        </div>
      </div>,
    );
    expectReadable(document.querySelector('.results')!);
  });

  test('an open confirm dialog over its backdrop', async () => {
    show(
      theme,
      <ConfirmDialog open labels={{ title: 'Clear all?', confirm: 'Clear', cancel: 'Cancel' }} body="12 files will be removed." danger onConfirm={() => {}} onCancel={() => {}} />,
    );
    await until(() => document.querySelector('dialog')?.matches(':modal') === true, 'the dialog shown modal');
    const dialog = document.querySelector('dialog')!;
    expect(getComputedStyle(dialog, '::backdrop').backgroundColor).toBe('rgba(10, 16, 28, 0.45)');
    expectReadable(dialog);
  });

  test.each([
    { phase: 'offered', version: '2.0.0', notes: 'Faster exports.\nFixes.', percent: 0 },
    { phase: 'downloading', version: '2.0.0', notes: '', percent: 42 },
    { phase: 'error', version: '2.0.0', notes: '', percent: 30 },
  ] as const)('the update dialog while $phase', async (snapshot) => {
    show(theme, <UpdateDialog snapshot={snapshot} lang="en" onAccept={() => {}} onDismiss={() => {}} onRetry={() => {}} onInstall={() => {}} />);
    await until(() => document.querySelector('dialog')?.matches(':modal') === true, 'the dialog shown modal');
    expectReadable(document.querySelector('dialog')!);
  });
});
