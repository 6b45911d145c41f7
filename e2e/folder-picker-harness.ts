// Runs the desktop program under its own X server, drives its page over the DevTools
// endpoint and answers its native file dialogs (folder picker, save dialog) with the keyboard and
// the clipboard, the way a user would.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import type { Page } from 'puppeteer-core';
import { startProgram, until } from './desktop-program';

const run = promisify(execFile);

export interface Desktop {
  display: string;
  /** The program's sandbox home folder. */
  home: string;
  page: Page;
  /**
   * Pastes `folder` into the open picker titled `title`, checks the picker holds exactly that and presses
   * Enter. Each answer waits until the picker has closed.
   */
  answerPicker(title: string, folder: string): Promise<void>;
  /** Presses Enter in the open picker titled `title`, taking what it proposes. */
  acceptPicker(title: string): Promise<void>;
  /** Presses Escape in the open picker titled `title`. */
  cancelPicker(title: string): Promise<void>;
  close(): Promise<void>;
}

const onDisplay = (display: string): NodeJS.ProcessEnv => ({ ...process.env, DISPLAY: display });

/** What the X tool `name` prints, run on `display`. */
async function xTool(display: string, name: string, ...args: string[]): Promise<string> {
  return (await run(name, args, { env: onDisplay(display), timeout: 30000 })).stdout;
}

const xdotool = async (display: string, ...args: string[]): Promise<string> => (await xTool(display, 'xdotool', ...args)).trim();

interface Offer {
  /** Whether another window has taken the clipboard over, which ends the offer. */
  taken(): boolean;
  end(): void;
}

/** Puts `text` on the display's clipboard; settles once it is there, offered until another window takes the clipboard. */
async function offerClipboard(display: string, text: string): Promise<Offer> {
  const xclip = spawn('xclip', ['-quiet', '-verbose', '-selection', 'clipboard', '-i'], {
    env: onDisplay(display),
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let said = '';
  let ended = false;
  xclip.once('exit', () => (ended = true));
  xclip.once('error', (error) => {
    ended = true;
    said += error.message;
  });
  for (const stream of [xclip.stdout, xclip.stderr]) stream.on('data', (chunk: Buffer) => (said += chunk.toString()));
  xclip.stdin.end(text);
  await until(async () => said.includes('Waiting for selection requests'), 'xclip to own the clipboard', undefined, () => !ended);
  return { taken: () => ended, end: () => void xclip.kill() };
}

/** Starts the program with a fresh home folder and waits until its page has loaded. */
export async function startDesktop(): Promise<Desktop> {
  const program = await startProgram({
    screen: 'xvfb',
    // English in a locale every machine has.
    env: { LANG: 'C.UTF-8', LANGUAGE: 'en' },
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
    // Typing loses letters beyond ASCII that follow one another (each is typed through a key remapped
    // for it), so the answer is pasted. Copying it back takes the clipboard from the offer, which also
    // shows that the picker has handled the paste before it.
    async answerPicker(title, folder) {
      const id = await focusPicker(title);
      const offer = await offerClipboard(display, folder);
      try {
        await xdotool(display, 'key', '--clearmodifiers', 'ctrl+a', 'ctrl+v', 'ctrl+a', 'ctrl+c');
        await until(async () => offer.taken(), `the picker "${title}" to copy back its answer`);
      } finally {
        offer.end();
      }
      const held = await xTool(display, 'xclip', '-o', '-selection', 'clipboard');
      if (held !== folder) throw new Error(`the picker "${title}" holds ${JSON.stringify(held)}, not ${JSON.stringify(folder)}`);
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
