// An X server with a real window manager (Debian's openbox) for end-to-end tests and benches of
// the desktop window, and the X tools that drive it as a user would: xdotool for the pointer and
// window queries, xprop for the window manager's states.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { promisify } from 'node:util';
import { startX, until, type XServer } from './desktop-program';

const run = promisify(execFile);

export interface Desktop {
  display: string;
  /** Environment entries that put a program on this display. */
  env: Record<string, string>;
  xdotool(...args: string[]): Promise<string>;
  xprop(...args: string[]): Promise<string>;
  close(): void;
}

export interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Xvfb (1280 x 800) with openbox managing it. */
export async function startDesktop(): Promise<Desktop> {
  const x: XServer = await startX();
  const env = { DISPLAY: x.display, QT_QPA_PLATFORM: 'xcb' };
  const tool = async (name: string, args: string[]) => (await run(name, args, { env: { ...process.env, DISPLAY: x.display } })).stdout;
  const wm: ChildProcess = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: x.display }, stdio: 'ignore' });
  // Ready once it has announced itself on the root window.
  await until(async () => /window id # 0x/.test(await tool('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])), 'openbox', 15_000);
  return {
    display: x.display,
    env,
    xdotool: (...args) => tool('xdotool', args),
    xprop: (...args) => tool('xprop', args),
    close() {
      wm.kill('SIGTERM');
      x.close();
    },
  };
}

/** The top-level window of process `pid` that is mapped. */
export async function windowOf(desktop: Desktop, pid: number): Promise<string> {
  return until(async () => {
    const ids = (await desktop.xdotool('search', '--onlyvisible', '--pid', String(pid))).trim().split('\n').filter(Boolean);
    return ids[0];
  }, `a window of process ${pid}`);
}

export async function geometry(desktop: Desktop, id: string): Promise<Geometry> {
  const text = await desktop.xdotool('getwindowgeometry', '--shell', id);
  const value = (key: string) => Number(new RegExp(`^${key}=(-?\\d+)$`, 'm').exec(text)?.[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

/** The extended window-manager states listed for the window ("_NET_WM_STATE_ABOVE" ...). */
export async function netStates(desktop: Desktop, id: string): Promise<string[]> {
  const text = await desktop.xprop('-id', id, '_NET_WM_STATE');
  const list = /=\s*(.*)$/.exec(text.trim())?.[1] ?? '';
  return list.split(',').map((s) => s.trim()).filter(Boolean);
}

/** "Normal" or "Iconic", from the window's WM_STATE. */
export async function wmState(desktop: Desktop, id: string): Promise<string> {
  const text = await desktop.xprop('-id', id, 'WM_STATE');
  return /window state: (\w+)/.exec(text)?.[1] ?? 'none';
}

export async function activeWindow(desktop: Desktop): Promise<string> {
  return (await desktop.xdotool('getactivewindow')).trim();
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Presses the primary button at (x, y), moves in steps to (x + dx, y + dy) and releases. */
export async function drag(desktop: Desktop, x: number, y: number, dx: number, dy: number): Promise<void> {
  await desktop.xdotool('mousemove', '--sync', String(x), String(y));
  await sleep(150);
  await desktop.xdotool('mousedown', '1');
  await sleep(150);
  // The first movement starts the window manager's move: one pixel, then the rest.
  await desktop.xdotool('mousemove', String(x + Math.sign(dx)), String(y + Math.sign(dy)));
  await sleep(400);
  const steps = 8;
  for (let i = 1; i <= steps; i++) {
    await desktop.xdotool('mousemove', String(Math.round(x + (dx * i) / steps)), String(Math.round(y + (dy * i) / steps)));
    await sleep(40);
  }
  await sleep(200);
  await desktop.xdotool('mouseup', '1');
  await sleep(300);
}

export async function clickAt(desktop: Desktop, x: number, y: number, repeat = 1): Promise<void> {
  await desktop.xdotool('mousemove', '--sync', String(x), String(y));
  await sleep(150);
  await desktop.xdotool('click', '--repeat', String(repeat), '--delay', '90', '1');
}
