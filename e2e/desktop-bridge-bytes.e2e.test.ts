// Bytes through the real command bridge in both directions: answers small enough travel inside
// the channel message, larger ones are taken from the asset origin, as bytes or as a Blob; bodies
// are pulled by the native side in slices.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startDesktop, type Desktop } from './folder-picker-harness';

const SIZES = [0, 1, 65536, 65537, 3 * 1024 * 1024 + 7];

let desktop: Desktop;
let folder: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'bridge-bytes-'));
  for (const size of SIZES) {
    const bytes = Buffer.alloc(size);
    for (let i = 0; i < size; i += 1) bytes[i] = (i * 2654435761) >>> 24;
    writeFileSync(join(folder, `in-${size}.bin`), bytes);
  }
  desktop = await startDesktop();
  // The file-system facility reaches only folders the user picked.
  const picked = desktop.page.evaluate((title) => {
    const bridge = (window as unknown as { __MORWICK__: { invoke(c: string, a: object): Promise<unknown> } }).__MORWICK__;
    return bridge.invoke('plugin:dialog|open', { options: { directory: true, multiple: false, title } });
  }, 'Pick the test folder');
  await desktop.answerPicker('Pick the test folder', folder);
  expect(await picked).toBe(folder);
});

afterAll(async () => {
  await desktop?.close();
  rmSync(folder, { recursive: true, force: true });
});

const FORMS = SIZES.flatMap((size) => [
  { size, form: 'bytes', kind: '[object Uint8Array]' },
  { size, form: 'blob', kind: '[object Blob]' },
]);

test.each(FORMS)('$size bytes cross the bridge unchanged both ways, read as $form', async ({ size, form, kind }) => {
  const answer = await desktop.page.evaluate(
    async (dir: string, n: number, as: string) => {
      type Bridge = { invoke(c: string, a: object, o?: object): Promise<unknown> };
      const bridge = (window as unknown as { __MORWICK__: Bridge }).__MORWICK__;
      const read = await bridge.invoke('plugin:fs|read_file', { path: `${dir}/in-${n}.bin` }, as === 'blob' ? { answer: 'blob' } : {});
      const bytes = read instanceof Blob ? new Uint8Array(await read.arrayBuffer()) : (read as Uint8Array);
      await bridge.invoke('plugin:fs|write_file', {}, {
        body: bytes,
        headers: { path: encodeURIComponent(`${dir}/out-${as}-${n}.bin`), options: '{}' },
      });
      return { kind: Object.prototype.toString.call(read), length: bytes.length };
    },
    folder,
    size,
    form,
  );
  expect(answer).toEqual({ kind, length: size });
  const written = readFileSync(join(folder, `out-${form}-${size}.bin`));
  expect(written.equals(readFileSync(join(folder, `in-${size}.bin`)))).toBe(true);
});
