import { afterEach, describe, expect, test, vi } from 'vitest';
import { act } from 'react';
import { i18n } from '../../kit';
import { click, render } from '../../test-support/mount';
import type { EditMap } from '../edits';
import { FileList } from './FileList';

i18n.setLang('en');

const files = [new File([new Uint8Array(10)], 'a.png', { type: 'image/png' }), new File([new Uint8Array(2048)], 'b', { type: '' })];
const crop = { x: 0, y: 0, width: 1, height: 1 };

afterEach(() => vi.restoreAllMocks());

function show(props: Partial<Parameters<typeof FileList>[0]> = {}) {
  const calls = { select: [] as number[], remove: [] as number[] };
  const view = render(
    <FileList
      files={files}
      selectedIndex={0}
      onSelect={(i) => calls.select.push(i)}
      onRemove={(i) => calls.remove.push(i)}
      disabled={false}
      edits={new Map()}
      {...props}
    />,
  );
  return { ...view, calls };
}

const rightClick = (el: Element, x: number, y: number) =>
  act(() => {
    el.dispatchEvent(new MouseEvent('contextmenu', { clientX: x, clientY: y, bubbles: true, cancelable: true }));
  });

describe('file list', () => {
  test('an empty list renders nothing at all', () => {
    expect(show({ files: [] }).container.innerHTML).toBe('');
  });

  test('rows: thumbnail only for image types, edited badge, size, remove without selecting', () => {
    const made = vi.spyOn(URL, 'createObjectURL');
    const edits: EditMap = new Map([[1, { crop }]]);
    const { container, calls } = show({ edits });
    const rows = container.querySelectorAll('li.file-item');
    expect(rows[0].classList.contains('selected')).toBe(true);
    expect(rows[0].querySelector('img.file-thumb')).not.toBeNull();
    expect(rows[1].querySelector('img')).toBeNull();
    expect(rows[1].querySelector('span.file-thumb[aria-hidden="true"]')).not.toBeNull();
    expect(made).toHaveBeenCalledTimes(1);
    expect([...rows].map((r) => r.querySelector('.file-badge') !== null)).toEqual([false, true]);
    expect(rows[1].querySelector('.file-meta')?.textContent).toBe('2.0 KB');
    click(rows[1].querySelector('button[aria-label="Remove b"]'));
    expect(calls).toEqual({ select: [], remove: [1] });
  });

  test('the context menu stays inside the window and closes on Escape', () => {
    const { container, calls } = show();
    const row = container.querySelectorAll('li.file-item')[1];
    rightClick(row, window.innerWidth - 5, window.innerHeight - 5);
    const menu = document.querySelector('.ctx-menu') as HTMLElement;
    expect([menu.style.left, menu.style.top]).toEqual([`${window.innerWidth - 160}px`, `${window.innerHeight - 96}px`]);
    click(menu.querySelector('[role="menuitem"]'));
    expect(calls.select).toEqual([1]);
    expect(document.querySelector('.ctx-menu')).toBeNull();
    rightClick(row, 10, 10);
    act(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(document.querySelector('.ctx-menu')).toBeNull();
  });

  test('while running: rows still select, but no remove buttons and no menu', () => {
    const { container, calls } = show({ disabled: true });
    expect(container.querySelectorAll('button')).toHaveLength(0);
    const row = container.querySelectorAll('li.file-item')[1];
    rightClick(row, 10, 10);
    expect(document.querySelector('.ctx-menu')).toBeNull();
    click(row);
    expect(calls.select).toEqual([1]);
  });

  test('a menu opened before a run is gone after it', () => {
    const view = show();
    rightClick(view.container.querySelectorAll('li.file-item')[0], 10, 10);
    expect(document.querySelector('.ctx-menu')).not.toBeNull();
    const props = { files, selectedIndex: 0, onSelect: () => {}, onRemove: () => {}, edits: new Map() };
    view.render(<FileList {...props} disabled />);
    view.render(<FileList {...props} disabled={false} />);
    expect(document.querySelector('.ctx-menu')).toBeNull();
  });

  test('removing a row keeps the later rows and their thumbnails', () => {
    const pics = ['a', 'b', 'c'].map((name) => new File([new Uint8Array(4)], `${name}.png`, { type: 'image/png' }));
    const made = vi.spyOn(URL, 'createObjectURL');
    const revoked = vi.spyOn(URL, 'revokeObjectURL');
    const props = { selectedIndex: null, onSelect: () => {}, onRemove: () => {}, disabled: false, edits: new Map() };
    const view = show({ ...props, files: pics });
    const [, b, c] = view.container.querySelectorAll('img.file-thumb');
    expect(made).toHaveBeenCalledTimes(3);
    view.render(<FileList {...props} files={[pics[1], pics[2]]} />);
    expect(made).toHaveBeenCalledTimes(3);
    expect(revoked).toHaveBeenCalledTimes(1);
    expect([...view.container.querySelectorAll('img.file-thumb')]).toEqual([b, c]);
  });

  test('Enter on a focused remove button asks for removal without selecting the row', () => {
    const { container, calls } = show({ selectedIndex: null });
    const remove = container.querySelector('button[aria-label="Remove b"]') as HTMLButtonElement;
    act(() => {
      remove.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    });
    expect(calls.select).toEqual([]);
    const name = container.querySelectorAll('li.file-item')[1].querySelector('.file-name')!;
    act(() => {
      name.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    });
    expect(calls.select).toEqual([1]);
  });
});
