// Downloads a 64 MiB signed package through the program's updater (call to the "Finished"
// message, as the page sees it) and with curl from the same loopback server, best of three each;
// then checks its signature with the updater's own code against b2sum of the same file.
import { execFile, execFileSync } from 'node:child_process';
import { promisify } from 'node:util';
import { randomBytes } from 'node:crypto';
import { appendFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'vitest';
import { programPath, startProgram } from '../../e2e/desktop-program';
import { json, startUpdateServer } from '../../e2e/update-server';

const OUT = process.env.UPDATE_BENCH_OUT ?? join(tmpdir(), 'update-bench.txt');
const SIZE = 64 * 1024 * 1024;
const VERIFY = join(dirname(programPath()), 'facilities/updater/morwick_update_verify');
const ROUNDS = 3;

function report(line: string) {
  appendFileSync(OUT, `${line}\n`);
  console.log(line);
}

const run = promisify(execFile);

async function seconds(work: () => Promise<unknown>): Promise<number> {
  const start = process.hrtime.bigint();
  await work();
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function best(work: () => Promise<unknown>): Promise<number> {
  let fastest = Number.POSITIVE_INFINITY;
  for (let round = 0; round < ROUNDS; round++) fastest = Math.min(fastest, await seconds(work));
  return fastest;
}

test('update download and verification', async () => {
  const server = await startUpdateServer();
  try {
    const pkg = join(server.dir, 'package');
    const bytes = randomBytes(SIZE);
    writeFileSync(pkg, bytes);
    const signature = server.sign(pkg);
    writeFileSync(join(server.dir, 'package.sig'), signature);
    writeFileSync(join(server.dir, 'key.pub'), server.publicKey);
    // Each round offers a newer version: the updater compares with what it installed last.
    const offer = (round: number) =>
      server.routes.set('/updates/zentrova/latest.json', json({ version: `9.${round}.0`, url: `${server.origin}/pkg`, signature }));
    server.routes.set('/pkg', (_q, r) => r.writeHead(200, { 'content-length': bytes.length }).end(bytes));

    const url = `${server.origin}/pkg`;
    // The server runs in this process: curl must not block its event loop.
    const curl = await best(() => run('curl', ['-sS', '--fail', '--cacert', server.caFile, '-o', '/dev/null', url]));

    const app = await startProgram({ program: join(server.programCopy(), 'morwick'), readyTimeoutMs: 60_000 });
    let program = Number.POSITIVE_INFINITY;
    try {
      for (let round = 0; round < ROUNDS; round++) {
        offer(round);
        const ms = await app.page.evaluate(async () => {
          type Native = { invoke(c: string, a: unknown): Promise<unknown>; channel(f: (m: unknown) => void): number };
          const native = (window as unknown as { __MORWICK__: Native }).__MORWICK__;
          const handle = (await native.invoke('plugin:updater|check', {})) as { rid: number };
          let finished = 0;
          const id = native.channel((m) => {
            if ((m as { event: string }).event === 'Finished') finished = performance.now();
          });
          const start = performance.now();
          await native.invoke('plugin:updater|download_and_install', { onEvent: `__CHANNEL__:${id}`, rid: handle.rid });
          return finished - start;
        });
        program = Math.min(program, ms / 1000);
      }
    } finally {
      await app.stop('SIGKILL');
    }

    const mib = SIZE / (1024 * 1024);
    const args = [pkg, join(server.dir, 'package.sig'), join(server.dir, 'key.pub')];
    execFileSync(VERIFY, args);
    const verify = await best(() => run(VERIFY, args));
    const b2sum = await best(() => run('b2sum', [pkg]));

    report(`download through the program: ${(mib / program).toFixed(1)} MiB/s (${program.toFixed(3)} s)`);
    report(`download with curl: ${(mib / curl).toFixed(1)} MiB/s (${curl.toFixed(3)} s)`);
    report(`signature check: ${(mib / verify).toFixed(1)} MiB/s (${verify.toFixed(3)} s)`);
    report(`b2sum: ${(mib / b2sum).toFixed(1)} MiB/s (${b2sum.toFixed(3)} s)`);
    report(`ratio download program/curl: ${(curl / program).toFixed(2)} (goal at least 0.8)`);
    report(`ratio verification updater/b2sum: ${(b2sum / verify).toFixed(2)} (goal at least 0.5)`);
  } finally {
    await server.close();
  }
});
