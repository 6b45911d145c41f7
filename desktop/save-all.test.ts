import { beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeShell, type FakeShell } from './fake-shell';

let shell: FakeShell;
vi.mock('./bridge', () => ({
  invoke: (...a: Parameters<FakeShell['invoke']>) => shell.invoke(...a),
  hasBridge: () => true,
}));
vi.mock('../kit', () => ({ translateText: (key: string) => `t:${key}` }));

const { folderReference, isInsideFolder, saveAllToFolder } = await import('./save-all');

const result = (name: string, ...b: number[]) => ({ name, blob: new Blob([new Uint8Array(b)]) });

describe('the folder a save may write into', () => {
  test.each([
    ['/home/u/out', '/home/u/out/a.png', true],
    ['/home/u/out/', '/home/u/out/a.png', true],
    ['/home/u/out', '/home/u/outside/a.png', false],
    ['/home/u/out', '/home/u/a.png', false], // "../a.png" after the join resolved it
    ['/home/u/out', '/etc/passwd', false], // an absolute name replaces the folder
    ['/home/u/out', '/home/u/out', true],
    ['/home/u/Out', '/home/u/out/a.png', false], // case-sensitive
    ['/', '/a.png', true], // file-system root
    ['C:\\', 'C:\\a.png', true], // drive root
    ['C:\\', 'D:\\a.png', false],
    ['C:\\Users\\me\\out\\', 'C:\\Users\\me\\out\\a.png', true],
    ['C:\\Users\\me\\out', 'C:\\Users\\me\\out2\\a.png', false],
    ['C:\\Users\\me\\out', 'C:/Users/me/out/a.png', true],
  ])('chosen %s, target %s: inside %s', (chosen, target, inside) => {
    expect(isInsideFolder(folderReference(chosen), target)).toBe(inside);
  });
});

describe('saveAllToFolder', () => {
  beforeEach(() => {
    shell = fakeShell('/', {});
  });

  test('writes every output into the chosen folder and answers the path as picked', async () => {
    shell.pickerAnswers.push('/out/');
    const answer = await saveAllToFolder([result('a.webp', 1, 2), result('b.jpg', 3), result('a.webp', 7), result('A.webp', 8)]);
    expect(answer).toBe('/out/');
    expect([...shell.written].map(([p, b]) => [p, Array.from(b)])).toEqual([
      ['/out/a.webp', [1, 2]], // a name this save already wrote gets the ZIP's suffix
      ['/out/b.jpg', [3]],
      ['/out/a (2).webp', [7]],
      ['/out/A (3).webp', [8]],
    ]);
    expect(shell.pickerOptions).toEqual([{ directory: true, multiple: false, title: 't:native.chooseSaveTitle' }]);
    expect(shell.maxInFlight).toBe(1);
  });

  test.each([
    ['../escape.png', '/escape.png'],
    ['/etc/cron.d/job', '/etc/cron.d/job'],
  ])('refuses %s after writing the earlier outputs', async (name, joined) => {
    shell.pickerAnswers.push('/out');
    await expect(saveAllToFolder([result('ok.png', 1), result(name, 2), result('later.png', 3)])).rejects.toThrow(
      new Error('refusing to write outside selected dir: ' + joined),
    );
    expect([...shell.written.keys()]).toEqual(['/out/ok.png']);
  });

  test('a failing write rejects with its error and stops', async () => {
    shell.pickerAnswers.push('/out');
    shell.failOn = (cmd, p) => (cmd === 'plugin:fs|write_file' && p === '/out/b.png' ? 'No space left on device' : undefined);
    await expect(saveAllToFolder([result('a.png', 1), result('b.png', 2), result('c.png', 3)])).rejects.toBe(
      'No space left on device',
    );
    expect([...shell.written.keys()]).toEqual(['/out/a.png']);
  });

  test('an output whose bytes cannot be read rejects after the earlier writes', async () => {
    shell.pickerAnswers.push('/out');
    const unreadable = { name: 'gone.png', blob: { arrayBuffer: () => Promise.reject(new Error('blob gone')) } as Blob };
    await expect(saveAllToFolder([result('a.png', 1), unreadable, result('c.png', 3)])).rejects.toThrow('blob gone');
    expect([...shell.written.keys()]).toEqual(['/out/a.png']);
  });

  test('a cancelled picker answers null and writes nothing', async () => {
    shell.pickerAnswers.push(null);
    expect(await saveAllToFolder([result('a.png', 1)])).toBeNull();
    expect(shell.written.size).toBe(0);
  });
});
