// The real program under Xvfb with a window manager: its own title bar moves, maximises,
// restores, minimises and closes the window, its edges resize it down to 860 x 600, and a second
// start hands over to the first and raises its window.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchProgram, startProgram, until, type DesktopProgram } from './desktop-program';
import { activeWindow, clickAt, drag, geometry, netStates, startDesktop, windowOf, wmState, type Desktop } from './window-manager';

const RESTORE_LABELS = ['Restore', '还原', 'Wiederherstellen', '元に戻す', 'Restaurar'];
const MAXIMIZE_LABELS = ['Maximize', '最大化', 'Maximieren', 'Maximizar'];

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

async function box(page: Page, selector: string): Promise<Box> {
  return page.$eval(selector, (element) => {
    const r = element.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
}

const middleLabel = (page: Page) => page.$eval('.qzk-winheader-controls button:nth-child(2)', (b) => [b.getAttribute('aria-label'), b.title]);

describe('the window under a window manager', () => {
  let desktop: Desktop;
  let home: string;
  let app: DesktopProgram;
  let id: string;

  // Screen point of the middle of an element of the page.
  async function screenPoint(selector: string, dx = 0.5): Promise<[number, number]> {
    const [window, element] = await Promise.all([geometry(desktop, id), box(app.page, selector)]);
    return [Math.round(window.x + element.x + element.width * dx), Math.round(window.y + element.y + element.height / 2)];
  }

  async function settledGeometry() {
    let last = await geometry(desktop, id);
    for (let i = 0; i < 20; i++) {
      await new Promise((r) => setTimeout(r, 100));
      const now = await geometry(desktop, id);
      if (JSON.stringify(now) === JSON.stringify(last)) return now;
      last = now;
    }
    return last;
  }

  beforeAll(async () => {
    desktop = await startDesktop();
    home = mkdtempSync(join(tmpdir(), 'morwick-window-'));
    app = await startProgram({ home, env: desktop.env, ready: () => document.querySelector('.qzk-winheader') !== null, readyTimeoutMs: 60_000 });
    id = await windowOf(desktop, app.child.pid!);
    await until(async () => (await activeWindow(desktop)) === id, 'the window to be active');
  });

  afterAll(async () => {
    await app?.stop('SIGKILL');
    desktop?.close();
    rmSync(home, { recursive: true, force: true });
  });

  test('a drag on the brand moves the window; a drag that starts on a button does not', async () => {
    const before = await settledGeometry();
    expect([before.width, before.height]).toEqual([1100, 780]);
    const [bx, by] = await screenPoint('.qzk-winheader-brand');
    await drag(desktop, bx, by, 60, 40);
    // Within the pixel that started the move.
    await until(async () => {
      const now = await geometry(desktop, id);
      return Math.abs(now.x - before.x - 60) <= 2 && Math.abs(now.y - before.y - 40) <= 2;
    }, 'the window moved');
    const moved = await settledGeometry();
    expect(Math.abs(moved.x - before.x - 60)).toBeLessThanOrEqual(2);
    expect(Math.abs(moved.y - before.y - 40)).toBeLessThanOrEqual(2);
    expect([moved.width, moved.height]).toEqual([1100, 780]);

    // From the minimise button, released elsewhere: no move and no click.
    const [mx, my] = await screenPoint('.qzk-winheader-controls button:nth-child(1)');
    await drag(desktop, mx, my, -80, 50);
    expect(await settledGeometry()).toEqual(moved);
    expect(await wmState(desktop, id)).toBe('Normal');
  });

  test('the middle button maximises and turns into Restore; a double click on the bar restores', async () => {
    const normal = await settledGeometry();
    const [label] = await middleLabel(app.page);
    expect(MAXIMIZE_LABELS).toContain(label);

    await clickAt(desktop, ...(await screenPoint('.qzk-winheader-controls button:nth-child(2)')));
    await until(async () => (await geometry(desktop, id)).width === 1280, 'the window to be maximised');
    await until(async () => RESTORE_LABELS.includes(String((await middleLabel(app.page))[0])), 'the Restore label');
    const [restore, tooltip] = await middleLabel(app.page);
    expect(tooltip).toBe(restore);
    expect(await app.page.evaluate(() => document.documentElement.classList.contains('maximized'))).toBe(true);
    expect(await netStates(desktop, id)).toEqual(expect.arrayContaining(['_NET_WM_STATE_MAXIMIZED_VERT', '_NET_WM_STATE_MAXIMIZED_HORZ']));

    // A double click on the bar's empty part, away from the brand and the buttons.
    await clickAt(desktop, ...(await screenPoint('.qzk-winheader', 0.5)), 2);
    await until(async () => (await geometry(desktop, id)).width === normal.width, 'the window to be restored');
    await until(async () => MAXIMIZE_LABELS.includes(String((await middleLabel(app.page))[0])), 'the Maximize label');
    expect(await app.page.evaluate(() => document.documentElement.classList.contains('maximized'))).toBe(false);
    const restored = await settledGeometry();
    expect([restored.width, restored.height]).toEqual([normal.width, normal.height]);
  });

  test('a corner drag resizes the window and stops at 860 x 600', async () => {
    // The top-left corner: the window reaches below the 800 px screen.
    const before = await settledGeometry();
    expect(before.y).toBeGreaterThanOrEqual(0);
    await drag(desktop, before.x + 2, before.y + 2, 100, 60);
    await until(async () => (await geometry(desktop, id)).width === before.width - 100, 'the window resized');
    const smaller = await settledGeometry();
    expect([smaller.width, smaller.height]).toEqual([before.width - 100, before.height - 60]);
    expect([smaller.x + smaller.width, smaller.y + smaller.height]).toEqual([before.x + before.width, before.y + before.height]);

    await drag(desktop, smaller.x + 2, smaller.y + 2, 600, 600);
    await until(async () => (await geometry(desktop, id)).width === 860, 'the window at its least width');
    const smallest = await settledGeometry();
    expect([smallest.width, smallest.height]).toEqual([860, 600]);
    // The page saw the new size too.
    await until(async () => {
      const size = await app.page.evaluate(() => [window.innerWidth, window.innerHeight]);
      return size[0] === 860 && size[1] === 600;
    }, 'the page at 860 x 600');
  });

  test('minimise, then a second start with files exits 0 at once and brings the first window back', async () => {
    await clickAt(desktop, ...(await screenPoint('.qzk-winheader-controls button:nth-child(1)')));
    await until(async () => (await wmState(desktop, id)) === 'Iconic', 'the window to be minimised');

    const picture = join(home, 'a.png');
    writeFileSync(picture, Buffer.from('89504e470d0a1a0a', 'hex'));
    for (const onTop of [false, true]) {
      if (onTop) await desktop.xprop('-id', id, '-f', '_NET_WM_STATE', '32a', '-set', '_NET_WM_STATE', '_NET_WM_STATE_ABOVE');
      const second = await launchProgram({ home, env: desktop.env, debugging: false, args: [picture, join(home, 'b|c.jpg')] });
      const exit = await second.exited;
      const took = Date.now() - second.spawnedAt;
      expect(exit).toEqual({ code: 0, signal: null });
      expect(took).toBeLessThan(2000);
      await until(async () => (await wmState(desktop, id)) === 'Normal', 'the window to be restored from minimised');
      await until(async () => (await activeWindow(desktop)) === id, 'the window to be active');
      await until(async () => {
        const states = await netStates(desktop, id);
        return states.includes('_NET_WM_STATE_ABOVE') === onTop && !states.includes('_NET_WM_STATE_SKIP_TASKBAR');
      }, 'the always-on-top state as it was');
    }
    // The arguments are received and not used: nothing reached the file list.
    expect(await app.page.evaluate(() => document.querySelectorAll('.file-list .file-item').length)).toBe(0);
  });

  test('close ends the program cleanly, with the stored page data written', async () => {
    await app.page.evaluate(() => localStorage.setItem('window-test', 'kept'));
    await clickAt(desktop, ...(await screenPoint('.qzk-winheader-close')));
    const exit = await app.exited;
    expect(exit).toEqual({ code: 0, signal: null });
    await app.stop();

    app = await startProgram({ home, env: { QT_QPA_PLATFORM: 'offscreen' } });
    expect(await app.page.evaluate(() => localStorage.getItem('window-test'))).toBe('kept');
  });
});

describe('single instance', () => {
  test('a first instance killed with SIGKILL leaves no lock: the next start is the first, and the one after hands over', async () => {
    const home = mkdtempSync(join(tmpdir(), 'morwick-instance-'));
    try {
      const crashed = await startProgram({ home });
      await crashed.stop('SIGKILL');
      const next = await startProgram({ home });
      try {
        const third = await launchProgram({ home, debugging: false });
        expect(await third.exited).toEqual({ code: 0, signal: null });
        expect(next.alive()).toBe(true);
      } finally {
        await next.stop();
      }
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });
});
