// The page's alert and confirm in the real program, on its own X server: each opens the native
// message box (a window of its own, titled with the application's name), and confirm answers
// the button the user chose.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startProgram, until, type DesktopProgram } from './desktop-program';

const run = promisify(execFile);
let app: DesktopProgram;

beforeAll(async () => {
  app = await startProgram({ screen: 'xvfb', prefix: 'morwick-dialogs-', readyTimeoutMs: 60000 });
});

afterAll(async () => {
  await app?.stop('SIGKILL');
});

async function xdotool(...args: string[]): Promise<string> {
  const env = { ...process.env, DISPLAY: app.display };
  return (await run('xdotool', args, { env, timeout: 10000 })).stdout.trim();
}

async function visibleWindows(): Promise<string[]> {
  return (await xdotool('search', '--onlyvisible', '--name', '.*').catch(() => '')).split('\n').filter(Boolean);
}

/** Runs `open` in the page, waits for the box it opens, presses `key` in it and waits until it is gone. */
async function answerBox(open: (text: string) => void, text: string, key: string): Promise<string> {
  const before = await visibleWindows();
  await app.page.evaluate(open, text);
  const box = await until(async () => (await visibleWindows()).find((id) => !before.includes(id)), 'the message box', 30_000);
  const title = await xdotool('getwindowname', box);
  await xdotool('windowfocus', '--sync', box);
  await xdotool('key', key);
  await until(async () => !(await visibleWindows()).includes(box), 'the message box to close', 30_000);
  return title;
}

test('alert shows the native box; confirm answers OK or Cancel as chosen', async () => {
  await app.page.evaluate(() => ((window as unknown as { answers: unknown[] }).answers = []));

  expect(await answerBox((text) => window.alert(text), 'Saved.', 'Return')).toBe('Zentrova');
  const ask = (text: string) => {
    const answers = (window as unknown as { answers: unknown[] }).answers;
    void (window.confirm(text) as unknown as Promise<boolean>).then((ok) => answers.push(ok));
  };
  expect(await answerBox(ask, 'Remove the picture?', 'Escape')).toBe('Zentrova');
  expect(await answerBox(ask, 'Remove the picture?', 'Return')).toBe('Zentrova');
  const answers = () => app.page.evaluate(() => (window as unknown as { answers: unknown[] }).answers);
  await until(async () => (await answers()).length === 2, 'both answers');
  expect(await answers()).toEqual([false, true]);
});
