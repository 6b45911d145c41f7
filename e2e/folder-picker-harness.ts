// Runs the desktop program under its own X server, drives its page over the DevTools
// endpoint and answers its native folder picker with the keyboard, the way a user would.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import type { Page } from 'puppeteer-core';
import { startProgram } from './desktop-program';

const run = promisify(execFile);

export interface Desktop {
  display: string;
  page: Page;
  /** Types `folder` into the open picker titled `title` and presses Enter. */
  answerPicker(title: string, folder: string): Promise<void>;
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
  return {
    display,
    page: program.page,
    async answerPicker(title, folder) {
      await focusPicker(title);
      await xdotool(display, 'key', '--clearmodifiers', 'ctrl+a');
      await xdotool(display, 'type', '--delay', '15', folder);
      await xdotool(display, 'key', 'Return');
    },
    async cancelPicker(title) {
      await focusPicker(title);
      await xdotool(display, 'key', 'Escape');
    },
    async close() {
      await program.stop();
    },
  };
}
