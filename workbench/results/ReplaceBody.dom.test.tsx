import { expect, test } from 'vitest';
import type { ReplaceQuestion } from '../../desktop';
import { i18n } from '../../kit';
import { render } from '../../test-support/mount';
import { ReplaceBody, replaceLabels } from './ReplaceBody';

i18n.setLang('en');

const names = (n: number, stem: string) => Array.from({ length: n }, (_, i) => `${stem}-${i}.png`);

// The question before a save-all changes a folder: what it replaces, and what it cannot write
// since a folder has the name, each with its first names.
test.each([
  {
    name: 'files to replace only',
    question: { folder: '/out', names: ['a.png', 'b.png'], unwritable: [] },
    texts: ['Files in /out named like an output: 2. Saving replaces them; this cannot be undone.'],
    lists: [['a.png', 'b.png']],
    title: 'Replace existing files?',
    confirm: 'Replace',
  },
  {
    name: 'a folder of an output’s name only',
    question: { folder: '/out', names: [], unwritable: ['c.png'] },
    texts: ['Cannot be written, a folder has this name: 1. Saving skips them.'],
    lists: [['c.png']],
    title: 'Save the other files?',
    confirm: 'Save the others',
  },
  {
    name: 'both, the folders listed up to five',
    question: { folder: '/out', names: ['a.png'], unwritable: names(7, 'dir') },
    texts: [
      'Files in /out named like an output: 1. Saving replaces them; this cannot be undone.',
      'Cannot be written, a folder has this name: 7. Saving skips them.',
    ],
    lists: [['a.png'], [...names(5, 'dir'), '…']],
    title: 'Replace existing files?',
    confirm: 'Replace',
  },
])('$name', ({ question, texts, lists, title, confirm }) => {
  const { container } = render(<ReplaceBody question={question satisfies ReplaceQuestion} />);
  expect([...container.querySelectorAll('p')].map((p) => p.textContent)).toEqual(texts);
  expect([...container.querySelectorAll('ul')].map((ul) => [...ul.querySelectorAll('li')].map((li) => li.textContent))).toEqual(lists);
  const labels = replaceLabels(question);
  expect([i18n.t(labels.title), i18n.t(labels.confirm)]).toEqual([title, confirm]);
});
