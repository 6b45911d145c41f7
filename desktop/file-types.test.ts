import { describe, expect, test } from 'vitest';
import { IMPORT_EXTENSIONS, lowerExtension, mimeForName } from './file-types';

describe('file types', () => {
  test.each([
    ['photo.JPG', '.jpg', 'image/jpeg'],
    ['a.jpeg', '.jpeg', 'image/jpeg'],
    ['archive.tar.gz', '.gz', 'application/octet-stream'],
    ['.png', '', 'application/octet-stream'],
    ['README', '', 'application/octet-stream'],
    ['trailing.', '.', 'application/octet-stream'],
    ['x.Png', '.png', 'image/png'],
    ['x.webp', '.webp', 'image/webp'],
    ['x.BMP', '.bmp', 'image/bmp'],
    ['x.gif', '.gif', 'image/gif'],
    ['IMG_1.HEIC', '.heic', 'image/heic'],
    ['IMG_1.heif', '.heif', 'image/heif'],
    ['x.toString', '.tostring', 'application/octet-stream'],
    ['x.constructor', '.constructor', 'application/octet-stream'],
  ])('%s has extension "%s" and type %s', (name, ext, mime) => {
    expect(lowerExtension(name)).toBe(ext);
    expect(mimeForName(name)).toBe(mime);
  });

  test('folder import takes the six image types and skips HEIC and HEIF', () => {
    expect([...IMPORT_EXTENSIONS].sort()).toEqual(['.bmp', '.gif', '.jpeg', '.jpg', '.png', '.webp']);
  });
});
