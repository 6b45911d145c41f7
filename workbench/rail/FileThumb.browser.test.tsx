import { afterAll, beforeAll, expect, test } from 'vitest';
import { i18n, LangProvider } from '../../kit';
import { mountRoot, type MountedRoot } from '../../test-support/mount';
import { until } from '../../test-support/wait';
import '../styles.css';
import { FileList } from './FileList';

i18n.setLang('en');
const COUNT = 300;

let view: MountedRoot;
let pane: HTMLDivElement;
const made: Blob[] = [];
const live = new Set<string>();
const create = URL.createObjectURL.bind(URL);
const revoke = URL.revokeObjectURL.bind(URL);

// The files only need to be pictures: a few encoded colours, each shared by many files.
const COLOURS = 12;

beforeAll(async () => {
  URL.createObjectURL = (obj: Blob | MediaSource) => {
    const url = create(obj);
    if (obj instanceof Blob) made.push(obj);
    live.add(url);
    return url;
  };
  URL.revokeObjectURL = (url: string) => {
    live.delete(url);
    revoke(url);
  };
  const pictures: Blob[] = [];
  for (let i = 0; i < COLOURS; i++) {
    const canvas = new OffscreenCanvas(400, 300);
    const ctx = canvas.getContext('2d')!;
    ctx.fillStyle = `hsl(${i * 30} 70% 50%)`;
    ctx.fillRect(0, 0, 400, 300);
    pictures.push(await canvas.convertToBlob({ type: 'image/png' }));
  }
  const files = Array.from({ length: COUNT }, (_, i) => new File([pictures[i % COLOURS]], `f${i}.png`, { type: 'image/png' }));
  view = mountRoot({ style: 'height: 400px; width: 300px; overflow: auto;' });
  pane = view.container;
  view.render(
    <LangProvider>
      <FileList files={files} selectedIndex={null} onSelect={() => {}} onRemove={() => {}} disabled={false} edits={new Map()} />
    </LangProvider>,
  );
  await until(() => pane.querySelectorAll('li').length === COUNT, 'all rows shown');
}, 60_000);

afterAll(() => {
  view?.unmount();
  URL.createObjectURL = create;
  URL.revokeObjectURL = revoke;
});

const thumbs = () => [...pane.querySelectorAll<HTMLImageElement>('img.file-thumb')];
const withSrc = () => thumbs().filter((img) => img.getAttribute('src')).length;
const loaded = () => thumbs().flatMap((img, i) => (img.getAttribute('src') && img.complete && img.naturalWidth > 0 ? [i] : []));
/** The rows the pane shows now, at least in part. */
function visibleRows(): number[] {
  const box = pane.getBoundingClientRect();
  return [...pane.querySelectorAll('li')].flatMap((li, i) => {
    const row = li.getBoundingClientRect();
    return row.bottom > box.top && row.top < box.bottom ? [i] : [];
  });
}
/** Every row the pane shows holds its picture. */
const visibleLoaded = () => {
  const shown = new Set(loaded());
  const rows = visibleRows();
  return rows.length > 0 && rows.every((i) => shown.has(i));
};

test('only rows near the visible area hold a small picture, and scrolling moves them', async () => {
  // A busy machine makes the rows' pictures slowly: wait for every row in view; those beyond it may still come.
  await until(visibleLoaded, 'the rows in view show their pictures');
  const first = loaded();
  expect(first.length).toBeGreaterThan(5);
  expect(first.length).toBeLessThan(40);
  expect(Math.max(...first)).toBeLessThan(40);
  // A picture decoded for the row, not the input: 300 px high inputs come back 96 px high.
  const img = thumbs()[0];
  expect([img.naturalWidth, img.naturalHeight]).toEqual([128, 96]);
  expect(made.every((blob) => !(blob instanceof File))).toBe(true);
  // Every URL made is one a row shows: none kept for rows that scrolled away.
  await until(() => live.size === withSrc(), 'no URL beyond those shown');

  pane.scrollTop = pane.scrollHeight;
  await until(() => loaded().includes(COUNT - 1), 'the last row shows its picture after scrolling');
  await until(() => !loaded().includes(0), 'the first row gives its picture back');
  await until(visibleLoaded, 'the rows in view show their pictures after scrolling');
  const last = loaded();
  expect(Math.min(...last)).toBeGreaterThan(COUNT - 40);
  await until(() => live.size === withSrc(), 'no URL beyond those shown');
  expect(withSrc()).toBeLessThan(40);
  expect(thumbs()[0].getAttribute('src')).toBeNull();
});
