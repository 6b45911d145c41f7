import { afterEach, expect, test, vi } from 'vitest';
import { act } from 'react';
import type { ProcessResult } from '../../engine/records';
import { i18n, LangProvider } from '../../kit';
import { buttonByText, click, render } from '../../test-support/mount';
import { ToastContext } from '../toast';
import { holdResult } from './heldReport';
import { ReportPanel } from './ReportPanel';
import { nextTask, until } from '../../test-support/wait';

i18n.setLang('en');

const output = (name: string, blob: Blob): ProcessResult => ({ name, sourceName: name, originalSize: 10, blob, width: 1, height: 1, format: 'image/webp' });

// Entry names from the local file headers of a stored (uncompressed) archive.
function entryNames(bytes: Uint8Array): string[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const names: string[] = [];
  for (let at = 0; view.getUint32(at, true) === 0x04034b50; ) {
    const nameLength = view.getUint16(at + 26, true);
    const extraLength = view.getUint16(at + 28, true);
    names.push(new TextDecoder().decode(bytes.subarray(at + 30, at + 30 + nameLength)));
    at += 30 + nameLength + extraLength;
    // client-zip streams its entries, so the size follows the data in a descriptor; find the next header.
    while (at < bytes.length - 4 && view.getUint32(at, true) !== 0x04034b50 && view.getUint32(at, true) !== 0x02014b50) at += 1;
  }
  return names;
}

async function pressZip(results: ProcessResult[]) {
  const toasts: [string, string | undefined][] = [];
  const { container } = render(
    <LangProvider>
      <ToastContext.Provider value={(text, kind) => toasts.push([text, kind])}>
        <ReportPanel report={{ results: results.map(holdResult), errors: [] }} />
      </ToastContext.Provider>
    </LangProvider>,
  );
  const downloads: { href: string; name: string }[] = [];
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    downloads.push({ href: this.href, name: this.download });
  });
  click(buttonByText(container, i18n.t('results.zip')));
  await until(async () => {
    await act(() => nextTask());
    return downloads.length > 0 || toasts.length > 0;
  }, 'the archive handed over or refused');
  return { toasts, downloads };
}

afterEach(() => vi.restoreAllMocks());

test('names that differ only in letter case become two entries', async () => {
  const blob = () => new Blob([new Uint8Array([1, 2, 3])], { type: 'image/webp' });
  const { downloads, toasts } = await pressZip([output('a.webp', blob()), output('A.webp', blob()), output('b.webp', blob())]);
  expect(toasts).toEqual([]);
  expect(downloads).toHaveLength(1);
  expect(downloads[0].name).toMatch(/^morwick-\d+\.zip$/);
  const bytes = new Uint8Array(await (await fetch(downloads[0].href)).arrayBuffer());
  expect(entryNames(bytes)).toEqual(['a.webp', 'A (2).webp', 'b.webp']);
});

test('a ZIP that cannot be built shows the reason in an error toast and offers nothing', async () => {
  class Unreadable extends Blob {
    override stream(): ReadableStream<Uint8Array<ArrayBuffer>> {
      return new ReadableStream({ pull: (controller) => controller.error(new Error('the output is gone')) });
    }
  }
  const { downloads, toasts } = await pressZip([output('a.webp', new Blob([new Uint8Array(3)])), output('b.webp', new Unreadable([new Uint8Array(3)]))]);
  expect(downloads).toEqual([]);
  expect(toasts).toEqual([[i18n.t('results.zipFailed', { reason: 'the output is gone' }), 'error']]);
});
