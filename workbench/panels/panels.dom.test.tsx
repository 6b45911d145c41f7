import { describe, expect, test } from 'vitest';
import { useState } from 'react';
import type { ProcessOptions } from '../../engine/records';
import { i18n } from '../../kit';
import { buttonByText, click, enter, render } from '../../test-support/mount';
import { DEFAULT_OPTIONS } from '../options';
import { Sidebar } from '../Sidebar';
import { AdjustPanel } from './AdjustPanel';
import { ExportPanel } from './ExportPanel';
import { TransformPanel } from './TransformPanel';
import { WatermarkPanel } from './WatermarkPanel';

i18n.setLang('en');
const t = (key: string) => i18n.t(key);

type Panel = typeof ExportPanel;

/** Mounts a panel over live options, the way the sidebar holds them, and exposes the latest record. */
function mount(Panel: Panel, start: ProcessOptions = DEFAULT_OPTIONS) {
  const state = { options: start };
  function Host() {
    const [options, setOptions] = useState(start);
    state.options = options;
    return <Panel options={options} onChange={setOptions} />;
  }
  const view = render(<Host />);
  return { ...view, state, $: (selector: string) => view.container.querySelector(selector) };
}

const activeTexts = (container: Element) => [...container.querySelectorAll('button.active')].map((b) => b.textContent);

describe('export panel', () => {
  test('starting options: WebP, 85 %, original size', () => {
    const { $, container } = mount(ExportPanel);
    expect(activeTexts(container)).toEqual(['WebP']);
    expect(($('#resize') as HTMLSelectElement).value).toBe('none');
    expect($('label[for="quality"] strong')?.textContent).toBe('85%');
  });

  test.each([
    { name: 'a preset and back to none removes the resize', steps: [['#resize', 'l1920'], ['#resize', 'none']], resize: undefined, shown: 'none' },
    { name: 'custom starts at 1920 and keeps showing custom', steps: [['#resize', 'custom']], resize: { mode: 'longest', value: 1920 }, shown: 'custom' },
    { name: 'an emptied custom field writes 1920', steps: [['#resize', 'custom'], ['#resize-custom', '800'], ['#resize-custom', '']], resize: { mode: 'longest', value: 1920 }, shown: 'custom' },
    { name: 'a custom value equal to a preset stays custom', steps: [['#resize', 'custom'], ['#resize-custom', '1600']], resize: { mode: 'longest', value: 1600 }, shown: 'custom' },
  ])('$name', ({ steps, resize, shown }) => {
    const { $, state } = mount(ExportPanel);
    for (const [selector, value] of steps) enter($(selector), value);
    expect(state.options.output.resize).toEqual(resize);
    expect(($('#resize') as HTMLSelectElement).value).toBe(shown);
  });

  test.each([
    [{ mode: 'longest', value: 1600 }, 'l1600', null],
    [{ mode: 'width', value: 800 }, 'custom', ''],
    [{ mode: 'percent', value: 50 }, 'p50', null],
  ])('a loaded resize %j shows %s', (resize, shown, field) => {
    const { $ } = mount(ExportPanel, { ...DEFAULT_OPTIONS, output: { format: 'image/webp', resize } });
    expect(($('#resize') as HTMLSelectElement).value).toBe(shown);
    expect(($('#resize-custom') as HTMLInputElement | null)?.value ?? null).toBe(field);
  });

  test('PNG disables the quality slider and keeps the stored quality', () => {
    const { $, container, state } = mount(ExportPanel);
    click(buttonByText(container, 'PNG'));
    expect(($('#quality') as HTMLInputElement).disabled).toBe(true);
    expect(state.options.output).toEqual({ format: 'image/png', quality: 0.85 });
  });

  test('a new rename mode drops the fields of the old one', () => {
    const { $, state } = mount(ExportPanel);
    enter($('#rename-mode'), 'sequence');
    enter($('#rename-prefix'), 'img-');
    enter($('#rename-start'), '-4');
    expect(state.options.rename).toEqual({ mode: 'sequence', prefix: 'img-', startIndex: -4 });
    enter($('#rename-mode'), 'prefix');
    expect(state.options.rename).toEqual({ mode: 'prefix' });
    expect(($('#rename-only-prefix') as HTMLInputElement).value).toBe('');
    enter($('#rename-mode'), 'keep');
    expect(state.options.rename).toBeUndefined();
  });

  test('the custom long edge is still chosen after another tab was shown', () => {
    const state = { options: DEFAULT_OPTIONS };
    function Host() {
      const [options, setOptions] = useState(DEFAULT_OPTIONS);
      state.options = options;
      const noop = () => {};
      return (
        <Sidebar
          options={options}
          onChange={setOptions}
          disabled={false}
          fileCount={0}
          progress={null}
          onRun={noop}
          mode="batch"
          onModeChange={noop}
          tool="compare"
          hasSelection={false}
          edit={undefined}
          onEditChange={noop}
        />
      );
    }
    const view = render(<Host />);
    const $ = (selector: string) => view.container.querySelector(selector);
    const switchTabs = () => {
      click(buttonByText(view.container, t('tab.adjust')));
      click(buttonByText(view.container, t('tab.export')));
    };
    enter($('#resize'), 'custom');
    enter($('#resize-custom'), '1080');
    switchTabs();
    expect(($('#resize') as HTMLSelectElement).value).toBe('custom');
    expect(($('#resize-custom') as HTMLInputElement).value).toBe('1080');
    expect(state.options.output.resize).toEqual({ mode: 'longest', value: 1080 });
    enter($('#resize'), 'l1080');
    switchTabs();
    expect(($('#resize') as HTMLSelectElement).value).toBe('l1080');
    expect($('#resize-custom')).toBeNull();
  });
});

describe('adjust panel', () => {
  test('a slider after a preset keeps the preset fields, stores the neutral ones and unmarks the preset', () => {
    const { $, container, state } = mount(AdjustPanel);
    expect(activeTexts(container)).toEqual([t('adjust.presetOriginal')]);
    click(buttonByText(container, t('adjust.presetBw')));
    expect(activeTexts(container)).toEqual([t('adjust.presetBw')]);
    enter($('#adj-brightness'), '150');
    expect(state.options.adjust).toEqual({ brightness: 150, contrast: 110, saturation: 100, grayscale: true });
    expect(activeTexts(container)).toEqual([]);
  });

  test('a preset replaces the whole record, dropping sharpen', () => {
    const { container, state } = mount(AdjustPanel, { ...DEFAULT_OPTIONS, adjust: { sharpen: 40 } });
    click(buttonByText(container, t('adjust.presetVivid')));
    expect(state.options.adjust).toEqual({ saturation: 135, contrast: 108 });
  });

  test('the blur label shows the half step the engine rounds down', () => {
    const { $ } = mount(AdjustPanel, { ...DEFAULT_OPTIONS, adjust: { blur: 1.5 } });
    expect($('label[for="adj-blur"] strong')?.textContent).toBe('1.5px');
    expect(($('details.adv') as HTMLDetailsElement).open).toBe(true);
  });
});

describe('transform panel', () => {
  test('free angle: typed numbers are stored unclamped, an empty field removes it', () => {
    const { $, state } = mount(TransformPanel, { output: { format: 'image/webp' } });
    enter($('#rotate-free'), '500');
    expect(state.options.transform).toEqual({ rotate: 0, flipH: false, flipV: false, rotateFree: 500 });
    enter($('#rotate-free'), '');
    expect(state.options.transform).toEqual({ rotate: 0, flipH: false, flipV: false });
  });
});

describe('watermark panel', () => {
  test('text resets to the starting text, image keeps an existing image watermark', () => {
    const { $, container, state } = mount(WatermarkPanel);
    expect(activeTexts(container)).toEqual([t('wm.off')]);
    click(buttonByText(container, t('wm.text')));
    enter($('#wm-text'), 'mine');
    enter($('#wm-size'), '12');
    click(buttonByText(container, t('wm.text')));
    expect(state.options.watermark).toEqual({ kind: 'text', text: '@水印', fontSize: 36, color: '#ffffff', opacity: 0.5, angle: -30, layout: 'tile', margin: 48 });

    click(buttonByText(container, t('wm.image')));
    expect($('.field-hint')?.parentElement?.textContent).toContain(t('wm.logoMissing'));
    enter($('#wm-scale'), '30');
    const before = state.options.watermark;
    click(buttonByText(container, t('wm.image')));
    expect(state.options.watermark).toBe(before);
    expect(before).toMatchObject({ kind: 'image', image: null, scale: 0.3 });
    click(buttonByText(container, t('wm.off')));
    expect(state.options.watermark).toBeUndefined();
  });
});
