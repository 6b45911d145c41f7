import { beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeShell, type FakeShell, type FakeTree } from './fake-shell';

let shell: FakeShell;
vi.mock('./bridge', () => ({
  invoke: (...a: Parameters<FakeShell['invoke']>) => shell.invoke(...a),
  hasBridge: () => true,
}));
vi.mock('../kit', () => ({ translateText: (key: string) => `t:${key}` }));

const { folderReference, isInsideFolder, saveAllToFolder } = await import('./save-all');
type ReplaceQuestion = import('./save-all').ReplaceQuestion;

const result = (name: string, ...b: number[]) => ({ name, blob: new Blob([new Uint8Array(b)]) });

// The user's answers to the replace question, and the questions asked.
let questions: ReplaceQuestion[];
let agree: boolean;
const confirmReplace = async (question: ReplaceQuestion) => {
  questions.push(question);
  return agree;
};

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
    questions = [];
    agree = true;
  });

  test('writes every output into the chosen folder and answers the path as picked', async () => {
    shell.pickerAnswers.push('/out/');
    const answer = await saveAllToFolder([result('a.webp', 1, 2), result('b.jpg', 3), result('a.webp', 7), result('A.webp', 8)], confirmReplace);
    expect(answer).toEqual({ kind: 'saved', folder: '/out/', written: 4, skipped: [] });
    expect(questions).toEqual([]);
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
    await expect(saveAllToFolder([result('ok.png', 1), result(name, 2), result('later.png', 3)], confirmReplace)).rejects.toThrow(
      new Error('refusing to write outside selected dir: ' + joined),
    );
    expect([...shell.written.keys()]).toEqual(['/out/ok.png']);
  });

  test('a failing write rejects with its error and stops', async () => {
    shell.pickerAnswers.push('/out');
    shell.failOn = (cmd, p) => (cmd === 'plugin:fs|write_file' && p === '/out/b.png' ? 'No space left on device' : undefined);
    await expect(saveAllToFolder([result('a.png', 1), result('b.png', 2), result('c.png', 3)], confirmReplace)).rejects.toBe(
      'No space left on device',
    );
    expect([...shell.written.keys()]).toEqual(['/out/a.png']);
  });

  test('an output whose bytes cannot be read rejects after the earlier writes', async () => {
    shell.pickerAnswers.push('/out');
    const unreadable = { name: 'gone.png', blob: { arrayBuffer: () => Promise.reject(new Error('blob gone')) } as Blob };
    await expect(saveAllToFolder([result('a.png', 1), unreadable, result('c.png', 3)], confirmReplace)).rejects.toThrow('blob gone');
    expect([...shell.written.keys()]).toEqual(['/out/a.png']);
  });

  test('a cancelled picker writes nothing', async () => {
    shell.pickerAnswers.push(null);
    expect(await saveAllToFolder([result('a.png', 1)], confirmReplace)).toEqual({ kind: 'cancelled' });
    expect(shell.written.size).toBe(0);
  });

  // The chosen folder already holds files named like outputs: the user is asked once, before any write.
  test.each([
    { agree: true, outcome: { kind: 'saved', folder: '/out', written: 4, skipped: [] }, written: ['/out/photo.jpg', '/out/new.png', '/out/photo (2).jpg', '/out/sub/x.png'] },
    { agree: false, outcome: { kind: 'declined' }, written: [] },
  ])('files of the same names are replaced only when the user agrees ($agree)', async ({ agree: answer, outcome, written }) => {
    shell = fakeShell('/', { out: { 'photo.jpg': new Uint8Array([9]), 'photo (2).jpg': new Uint8Array([9]), sub: { 'x.png': new Uint8Array([9]) }, 'other.png': new Uint8Array([9]) } });
    shell.pickerAnswers.push('/out');
    agree = answer;
    const results = [result('photo.jpg', 1), result('new.png', 2), result('photo.jpg', 3), result('sub/x.png', 4)];
    expect(await saveAllToFolder(results, confirmReplace)).toEqual(outcome);
    // the second photo.jpg is written as "photo (2).jpg", which is there too
    expect(questions).toEqual([{ folder: '/out', names: ['photo.jpg', 'photo (2).jpg', 'sub/x.png'], unwritable: [] }]);
    expect([...shell.written.keys()]).toEqual(written);
    expect(shell.calls.filter((c) => c.startsWith('plugin:fs|exists'))).toHaveLength(4);
    expect(shell.maxInFlight).toBe(1);
  });

  // A folder of an output's name takes no file: the question says so before anything is written,
  // and going on writes the rest, replacing as agreed, and skips those names.
  test.each([
    {
      name: 'a folder only',
      there: { 'b.png': { 'inner.png': new Uint8Array([9]) } } as FakeTree,
      agree: true,
      question: { folder: '/out', names: [], unwritable: ['b.png'] },
      outcome: { kind: 'saved', folder: '/out', written: 2, skipped: ['b.png'] },
      written: ['/out/a.png', '/out/c.png'],
    },
    {
      name: 'a folder and a file',
      there: { 'a.png': new Uint8Array([9]), 'c.png': {} } as FakeTree,
      agree: true,
      question: { folder: '/out', names: ['a.png'], unwritable: ['c.png'] },
      outcome: { kind: 'saved', folder: '/out', written: 2, skipped: ['c.png'] },
      written: ['/out/a.png', '/out/b.png'],
    },
    {
      name: 'a folder for every output',
      there: { 'a.png': {}, 'b.png': {}, 'c.png': {} } as FakeTree,
      agree: true,
      question: { folder: '/out', names: [], unwritable: ['a.png', 'b.png', 'c.png'] },
      outcome: { kind: 'saved', folder: '/out', written: 0, skipped: ['a.png', 'b.png', 'c.png'] },
      written: [],
    },
    {
      name: 'declined',
      there: { 'b.png': {} } as FakeTree,
      agree: false,
      question: { folder: '/out', names: [], unwritable: ['b.png'] },
      outcome: { kind: 'declined' },
      written: [],
    },
  ])('a folder of an output’s name, $name: asked first, then skipped', async ({ there, agree: answer, question, outcome, written }) => {
    shell = fakeShell('/', { out: there });
    shell.pickerAnswers.push('/out');
    agree = answer;
    expect(await saveAllToFolder([result('a.png', 1), result('b.png', 2), result('c.png', 3)], confirmReplace)).toEqual(outcome);
    expect(questions).toEqual([question]);
    expect([...shell.written.keys()]).toEqual(written);
  });

  test('a path outside the folder is not asked about; its write is refused as before', async () => {
    shell = fakeShell('/', { out: {}, 'esc.png': new Uint8Array([9]) });
    shell.pickerAnswers.push('/out');
    await expect(saveAllToFolder([result('a.png', 1), result('../esc.png', 2)], confirmReplace)).rejects.toThrow(
      'refusing to write outside selected dir: /esc.png',
    );
    expect(questions).toEqual([]);
    expect(shell.calls).not.toContain('plugin:fs|exists /esc.png');
    expect([...shell.written.keys()]).toEqual(['/out/a.png']);
  });
});
