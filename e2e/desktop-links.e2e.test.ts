// Links meant for the browser, in the real program on its own X server (the offscreen platform
// opens no addresses): a qualifying click hands the address to the system's opener (here a
// recording stand-in for xdg-open placed first on PATH) instead of navigating the page; any
// other click is left to the page.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startProgram, until, type DesktopProgram } from './desktop-program';
import { shellWord } from '../test-support/shell-word';

let home: string;
let opened: string;
let app: DesktopProgram;

beforeAll(async () => {
  home = mkdtempSync(join(tmpdir(), 'morwick-links-'));
  const bin = join(home, 'bin');
  mkdirSync(bin);
  opened = join(home, 'opened.txt');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> ${shellWord(opened)}\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  app = await startProgram({ home, screen: 'xvfb', env: { PATH: `${bin}:${process.env.PATH}` }, readyTimeoutMs: 60000 });
});

afterAll(async () => {
  await app?.stop('SIGKILL');
  rmSync(home, { recursive: true, force: true });
});

test('qualifying link clicks open through the system opener; the others stay with the page', async () => {
  const cases = [
    { href: 'https://example.com/blank', target: '_blank', init: {}, taken: true },
    { href: 'http://example.com/ctrl', target: '', init: { ctrlKey: true }, taken: true },
    { href: 'mailto:someone@example.com', target: '', init: { shiftKey: true }, taken: true },
    { href: 'tel:+15550100', target: '_blank', init: {}, taken: true },
    { href: 'https://example.com/same-tab', target: '', init: {}, taken: false },
    { href: 'https://example.com/alt', target: '_blank', init: { altKey: true }, taken: false },
    { href: 'https://example.com/meta', target: '_blank', init: { metaKey: true }, taken: false },
    { href: 'https://example.com/middle', target: '_blank', init: { button: 1 }, taken: false },
    { href: 'file:///etc/hostname', target: '_blank', init: {}, taken: false },
    { href: 'ftp://example.com/x', target: '_blank', init: {}, taken: false },
    { href: null, target: '_blank', init: {}, taken: false },
    { href: 'https://example.com/handled', target: '_blank', init: {}, taken: false, handled: true },
  ];
  const taken = await app.page.evaluate((list: typeof cases) => {
    return list.map((c) => {
      const link = document.createElement('a');
      if (c.href !== null) link.href = c.href;
      if (c.target) link.target = c.target;
      link.textContent = 'link';
      const handled = (event: Event) => event.preventDefault();
      if (c.handled) link.addEventListener('click', handled);
      document.body.appendChild(link);
      let ours = false;
      // Runs after every other listener of the window: a click our script took is cancelled by then.
      const watch = (event: Event) => (ours = event.defaultPrevented && !c.handled);
      window.addEventListener('click', watch);
      link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, ...c.init }));
      window.removeEventListener('click', watch);
      link.remove();
      return ours;
    });
  }, cases);
  expect(taken).toEqual(cases.map((c) => c.taken));

  // A real click, as the user makes it.
  await app.page.evaluate(() => {
    const link = document.createElement('a');
    link.id = 'real-link';
    link.href = 'https://example.com/clicked?a=1&b=2';
    link.target = '_blank';
    link.textContent = 'Open the site';
    link.style.cssText = 'position:fixed;left:0;top:0;z-index:99999;padding:20px;background:white';
    document.body.appendChild(link);
  });
  await app.page.click('#real-link');

  const expected = [
    'https://example.com/blank',
    'http://example.com/ctrl',
    'mailto:someone@example.com',
    'tel:+15550100',
    'https://example.com/clicked?a=1&b=2',
  ];
  const lines = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
  await until(async () => lines().length >= expected.length, 'the opener to be started five times', 30_000);
  // Nothing more for those clicks: a last link, opened after them, is the next line.
  const last = 'https://example.com/last';
  await app.page.evaluate((href) => {
    const link = document.createElement('a');
    link.href = href;
    link.target = '_blank';
    document.body.appendChild(link);
    link.click();
    link.remove();
  }, last);
  await until(async () => lines().includes(last), 'the last link opened', 30_000);
  expect(lines().filter((line) => line !== last).sort()).toEqual([...expected].sort());
  expect(await app.page.evaluate(() => location.href)).toBe('morwick://localhost/index.html');
});
