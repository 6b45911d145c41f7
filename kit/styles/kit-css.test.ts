import { expect, test } from 'vitest';
import { readFileSync } from 'node:fs';

const css = readFileSync(new URL('./kit.css', import.meta.url), 'utf8');

const rules = css.replace(/\/\*[\s\S]*?\*\//g, '');

/** The argument list of every var() in the sheet, nested ones included. */
function varArguments(text: string): string[] {
  const found: string[] = [];
  for (let at = text.indexOf('var('); at !== -1; at = text.indexOf('var(', at + 4)) {
    let depth = 0;
    let end = at + 4;
    for (; end < text.length; end++) {
      if (text[end] === '(') depth++;
      else if (text[end] === ')' && depth-- === 0) break;
    }
    found.push(text.slice(at + 4, end));
  }
  return found;
}

test('every token the kit reads carries a fallback, for a host that defines none', () => {
  const args = varArguments(rules);
  expect(args.length).toBeGreaterThan(50);
  expect(args.filter((a) => !/^\s*--[\w-]+\s*,\s*\S/.test(a))).toEqual([]);
});

test('the kit has no rule of its own for either palette', () => {
  expect(rules).not.toMatch(/\.light\b|prefers-color-scheme/);
});

test('every class the kit styles begins with qzk-, apart from state modifiers', () => {
  const classes = [...rules.matchAll(/\.(-?[a-z_][\w-]*)(?=[^{}]*\{)/gi)].map((m) => m[1]);
  expect(classes.length).toBeGreaterThan(30);
  expect(classes.filter((c) => !c.startsWith('qzk-') && !c.startsWith('is-'))).toEqual([]);
});
