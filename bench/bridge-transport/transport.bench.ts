// Page to native: an 8 MiB body, announced over the web channel and pulled by the native side in
// slices (the asset origin cannot read request bodies). Native to page: 8 MiB over the web channel as text against the
// largest embedded asset taken by XHR, which is how byte answers reach the page.
import { readdirSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'vitest';
import { ROOT, startProgram } from '../../e2e/desktop-program';

const OUT = process.env.TRANSPORT_BENCH_OUT ?? join(tmpdir(), 'transport-bench.txt');

test('bridge transport: web channel against XHR from the asset origin', async () => {
  const program = await startProgram({
    prefix: 'transport-bench-',
    ready: () => document.readyState === 'complete',
    readyTimeoutMs: 60000,
  });
  try {
    const { page } = program;
    // The largest file of the page build, packaged into the program by its build.
    const assets = join(ROOT, 'dist/assets');
    const largestAsset = readdirSync(assets)
      .map((name) => ({ name, size: statSync(join(assets, name)).size }))
      .sort((a, b) => b.size - a.size)[0].name;
    const r = await page.evaluate(async (largest: string) => {
      type Bridge = {
        invoke(c: string, a: object, o?: object): Promise<unknown>;
      };
      const bridge = (window as unknown as { __MORWICK__: Bridge }).__MORWICK__;
      const size = 8 * 1024 * 1024;
      const body = new Uint8Array(size);
      for (let i = 0; i < size; i++) body[i] = (i * 2654435761) >>> 24;
      const rounds = 3;

      let t = performance.now();
      for (let i = 0; i < rounds; i++) await bridge.invoke('bench_no_such_command', {}, { body }).catch(() => 0);
      const inMBs = (rounds * size) / 1048576 / ((performance.now() - t) / 1000);

      // The refusal echoes the command name: the same text goes out and comes back.
      const name = 'x'.repeat(size);
      t = performance.now();
      for (let i = 0; i < rounds; i++) await bridge.invoke(name, {}).catch(() => 0);
      const channelMBs = (2 * rounds * size) / 1048576 / ((performance.now() - t) / 1000);

      const get = (url: string) =>
        new Promise<number>((ok, fail) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', url);
          xhr.responseType = 'arraybuffer';
          xhr.onload = () => ok((xhr.response as ArrayBuffer).byteLength);
          xhr.onerror = () => fail(new Error(url));
          xhr.send();
        });
      const largestSize = await get(largest);
      let bytes = 0;
      t = performance.now();
      while (bytes < rounds * size) bytes += await get(largest);
      const xhrMBs = bytes / 1048576 / ((performance.now() - t) / 1000);
      return { inMBs, channelMBs, xhrMBs, largestSize };
    }, `/assets/${largestAsset}`);
    writeFileSync(
      OUT,
      [
        `page to native, body pulled in slices: ${r.inMBs.toFixed(1)} MB/s`,
        `native to page, web channel text: ${r.channelMBs.toFixed(1)} MB/s`,
        `native to page, XHR from the asset origin (a ${(r.largestSize / 1048576).toFixed(1)} MiB asset, Brotli decoded per request): ${r.xhrMBs.toFixed(1)} MB/s`,
        `native to page ratio (XHR / web channel): ${(r.xhrMBs / r.channelMBs).toFixed(2)}`,
      ].join('\n') + '\n',
    );
  } finally {
    await program.stop();
  }
});
