import { beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeShell, type FakeShell } from './fake-shell';

let shell: FakeShell;
vi.mock('./bridge', () => ({
  invoke: (...a: Parameters<FakeShell['invoke']>) => shell.invoke(...a),
  hasBridge: () => true,
}));
vi.mock('../kit', () => ({ translateText: (key: string) => `t:${key}` }));

const { importFolder } = await import('./folder-import');

const bytes = (...b: number[]) => new Uint8Array(b);

describe('importFolder', () => {
  beforeEach(() => {
    shell = fakeShell('/photos', {
      'B.PNG': bytes(0x89, 0x50, 0x00, 0xff),
      'notes.txt': bytes(1),
      'IMG.heic': bytes(2),
      sub: { 'anim.gif': bytes(0x47, 0x49), '.png': bytes(3), deeper: { 'B.PNG': bytes(9) } },
      'a.jpg': bytes(0xff, 0xd8),
    });
  });

  test('takes images depth first in listing order, one call at a time', async () => {
    shell.pickerAnswers.push('/photos');
    const files = await importFolder();
    expect(files.map((f) => [f.name, f.type])).toEqual([
      ['B.PNG', 'image/png'],
      ['anim.gif', 'image/gif'],
      ['B.PNG', 'image/png'],
      ['a.jpg', 'image/jpeg'],
    ]);
    expect(Array.from(new Uint8Array(await files[0].arrayBuffer()))).toEqual([0x89, 0x50, 0x00, 0xff]);
    expect(Array.from(new Uint8Array(await files[2].arrayBuffer()))).toEqual([9]);
    expect(shell.pickerOptions).toEqual([{ directory: true, multiple: false, title: 't:native.chooseFolderTitle' }]);
    expect(Object.isFrozen(shell.pickerOptions[0])).toBe(true);
    expect(shell.maxInFlight).toBe(1);
    // skipped entries are still joined, never read
    expect(shell.calls).toContain('plugin:path|join');
    expect(shell.calls.filter((c) => c.startsWith('plugin:fs|read_file'))).toEqual([
      'plugin:fs|read_file /photos/B.PNG',
      'plugin:fs|read_file /photos/sub/anim.gif',
      'plugin:fs|read_file /photos/sub/deeper/B.PNG',
      'plugin:fs|read_file /photos/a.jpg',
    ]);
  });

  test('a cancelled picker gives an empty list and touches no file', async () => {
    shell.pickerAnswers.push(null);
    expect(await importFolder()).toEqual([]);
    expect(shell.calls).toEqual(['plugin:dialog|open']);
  });

  test('a link the shell refuses and a pipe are left out with a log line', async () => {
    shell.pickerAnswers.push('/photos');
    shell.kinds.set('a.jpg', 'symlink');
    shell.kinds.set('anim.gif', 'special');
    shell.failOn = (cmd, p) =>
      cmd === 'plugin:fs|read_file' && (p.endsWith('a.jpg') || p.endsWith('anim.gif')) ? `refused ${p}` : undefined;
    const files = await importFolder();
    expect(files.map((f) => f.name)).toEqual(['B.PNG', 'B.PNG']);
    expect(shell.logged).toEqual([
      'folder import: skipped /photos/sub/anim.gif: refused /photos/sub/anim.gif',
      'folder import: skipped /photos/a.jpg: refused /photos/a.jpg',
    ]);
  });

  test('a failing read rejects the whole import with the service error', async () => {
    shell.pickerAnswers.push('/photos');
    shell.failOn = (cmd, p) => (cmd === 'plugin:fs|read_file' && p.endsWith('anim.gif') ? 'Permission denied' : undefined);
    await expect(importFolder()).rejects.toBe('Permission denied');
    expect(shell.calls.some((c) => c.endsWith('a.jpg'))).toBe(false);
  });
});
