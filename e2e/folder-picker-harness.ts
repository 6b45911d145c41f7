// Runs the desktop program under its own X server, drives its page over the DevTools
// endpoint and answers its native file dialogs (folder picker, save dialog) with the keyboard,
// the way a user would.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import type { Page } from 'puppeteer-core';
import { startProgram, until } from './desktop-program';

const run = promisify(execFile);

export interface Desktop {
  display: string;
  /** The program's sandbox home folder. */
  home: string;
  page: Page;
  /** Types `folder` into the open picker titled `title` and presses Enter. Each answer waits until the picker has closed. */
  answerPicker(title: string, folder: string): Promise<void>;
  /** Presses Enter in the open picker titled `title`, taking what it proposes. */
  acceptPicker(title: string): Promise<void>;
  /** Presses Escape in the open picker titled `title`. */
  cancelPicker(title: string): Promise<void>;
  close(): Promise<void>;
}

async function xdotool(display: string, ...args: string[]): Promise<string> {
  const { stdout } = await run('xdotool', args, { env: { ...process.env, DISPLAY: display }, timeout: 30000 });
  return stdout.trim();
}

/** Starts the program with a fresh home folder and waits until its page has loaded. */
export async function startDesktop(): Promise<Desktop> {
  const program = await startProgram({
    screen: 'xvfb',
    env: { LANG: 'en_US.UTF-8', LANGUAGE: 'en' },
    ready: () => document.readyState === 'complete' && '__MORWICK__' in window,
  });
  const display = program.display!;
  const focusPicker = async (title: string) => {
    const id = (await xdotool(display, 'search', '--sync', '--onlyvisible', '--name', `^${title}$`)).split('\n')[0];
    await xdotool(display, 'windowfocus', '--sync', id);
    return id;
  };
  // The next picker may carry the same title: an answered one must be gone first.
  const closed = async (id: string) => {
    const visible = async () => (await xdotool(display, 'search', '--onlyvisible', '--name', '.*').catch(() => '')).split('\n');
    await until(async () => !(await visible()).includes(id), 'the picker to close');
  };
  return {
    display,
    home: program.home,
    page: program.page,
    async answerPicker(title, folder) {
      const id = await focusPicker(title);
      await xdotool(display, 'key', '--clearmodifiers', 'ctrl+a');
      await xdotool(display, 'type', '--delay', '15', folder);
      await xdotool(display, 'key', 'Return');
      await closed(id);
    },
    async acceptPicker(title) {
      const id = await focusPicker(title);
      await xdotool(display, 'key', 'Return');
      await closed(id);
    },
    async cancelPicker(title) {
      const id = await focusPicker(title);
      await xdotool(display, 'key', 'Escape');
      await closed(id);
    },
    async close() {
      await program.stop();
    },
  };
}
