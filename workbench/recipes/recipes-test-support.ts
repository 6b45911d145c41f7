// Shared by the recipe tests: stored options the program never writes, as a hand-edited or older
// stored list may hold them, each with the options it loads as.
const start = { format: 'image/webp', quality: 0.85 };

export const DAMAGED_OPTIONS: [what: string, stored: unknown, loaded: unknown][] = [
  ['empty options', {}, { output: start }],
  ['no output', { transform: { rotate: 90 } }, { output: start, transform: { rotate: 90 } }],
  ['output a number', { output: 7 }, { output: start }],
  ['an unknown format', { output: { format: 'image/gif', quality: 0.5 } }, { output: { format: 'image/webp', quality: 0.5 } }],
  ['resize a text', { output: { format: 'image/png', resize: '1920', icoSizes: [16, '32'] } }, { output: { format: 'image/png', icoSizes: [16] } }],
  ['adjust null', { output: { format: 'image/jpeg' }, adjust: null }, { output: { format: 'image/jpeg' } }],
  ['a watermark of an unknown type', { output: start, watermark: { kind: 'stamp', text: 'x' } }, { output: start }],
  [
    'a text watermark without its text and size',
    { output: start, watermark: { kind: 'text', color: '#000000', layout: 'point' } },
    { output: start, watermark: { kind: 'text', text: '@水印', fontSize: 36, color: '#000000', opacity: 0.5, layout: 'point' } },
  ],
  ['an image watermark with a number for its picture', { output: start, watermark: { kind: 'image', imageDataUrl: 5, scale: 0.3 } }, { output: start, watermark: { kind: 'image', scale: 0.3 } }],
  [
    'numbers as texts',
    {
      output: { format: 'image/jpeg', quality: '0.5', resize: { mode: 'longest', value: '750' } },
      transform: { rotate: '90', flipH: true },
      adjust: { brightness: '120', grayscale: 'yes', sepia: 80 },
      watermark: { kind: 'text', text: 'x', fontSize: '36', color: '#ffffff', opacity: '0.5', angle: '-30', margin: 8 },
      rename: { mode: 'sequence', startIndex: '4', prefix: 'p' },
      crop: { x: 0, y: 0, width: 0.5, height: 1 },
    },
    {
      output: { format: 'image/jpeg' },
      transform: { flipH: true },
      adjust: { sepia: 80 },
      watermark: { kind: 'text', text: 'x', fontSize: 36, color: '#ffffff', opacity: 0.5, margin: 8 },
      rename: { mode: 'sequence', prefix: 'p' },
    },
  ],
];
