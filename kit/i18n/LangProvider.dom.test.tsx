import { act } from 'react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { render } from '../../test-support/mount';

type Kit = typeof import('../index');

/** Loads the kit afresh, as a page load does, with the given local storage and system language. */
async function loadPage(stored: Record<string, string>, language = 'en-US'): Promise<Kit> {
  localStorage.clear();
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(language);
  vi.resetModules();
  return import('../index');
}

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  document.documentElement.className = '';
  document.documentElement.removeAttribute('lang');
});

describe('application language at load', () => {
  test.each<[string, Record<string, string>, string, string]>([
    ['stored choice', { 'morwick:lang': 'de' }, 'ja-JP', 'de'],
    ['stored unknown code, detection', { 'morwick:lang': 'fr' }, 'es-419', 'es'],
    ['garbled stored value, detection', { 'morwick:lang': '\u0000{de' }, 'zh-TW', 'zh'],
    ['kit key is not the application key', { 'qzk.lang': 'de' }, 'fr-FR', 'en'],
    ['nothing stored, unsupported system language', {}, 'pt-BR', 'en'],
  ])('%s', async (_name, stored, language, expected) => {
    const kit = await loadPage(stored, language);
    expect(kit.i18n.getLang()).toBe(expected);
    expect(kit.useLang).toBeTypeOf('function');
  });

  test.each([
    ['reading and writing throw', () => {
      const broken = {
        getItem: () => { throw new Error('SecurityError'); },
        setItem: () => { throw new Error('QuotaExceededError'); },
      } as unknown as Storage;
      vi.spyOn(window, 'localStorage', 'get').mockReturnValue(broken);
    }],
    ['reaching local storage throws', () => {
      vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => { throw new Error('SecurityError'); });
    }],
  ])('storage where %s: defaults apply and choices work for the session', async (_name, breakStorage) => {
    localStorage.setItem('morwick:lang', 'ja');
    localStorage.setItem('morwick:theme', 'light');
    breakStorage();
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('de-CH');
    vi.resetModules();
    const kit = await import('../index');
    expect(kit.i18n.getLang()).toBe('de');
    expect(kit.themeController.getPref()).toBe('system');
    expect(() => kit.i18n.setLang('es')).not.toThrow();
    expect(() => kit.themeController.setPref('light')).not.toThrow();
    expect(kit.translateText('confirm.cancel')).toBe('Cancelar');
    expect(kit.themeController.getPref()).toBe('light');
  });
});

test('application theme: stored under morwick:theme; a garbled value counts as system', async () => {
  let kit = await loadPage({ 'morwick:theme': 'light' });
  expect(kit.themeController.getPref()).toBe('light');
  kit = await loadPage({ 'morwick:theme': '"dark"' });
  expect(kit.themeController.getPref()).toBe('system');
  kit.themeController.setPref('dark');
  expect(localStorage.getItem('morwick:theme')).toBe('dark');
});

test('the provider re-renders everything below in the chosen language and stores it', async () => {
  const kit = await loadPage({}, 'en-GB');
  const renders: string[] = [];
  function Label() {
    const t = kit.useT();
    const { lang, setLang } = kit.useLang();
    renders.push(lang);
    return (
      <button onClick={() => setLang('ja')}>
        {t('run.start', { n: 3 })}|{t('missing.key')}
      </button>
    );
  }
  const { container } = render(
    <kit.LangProvider>
      <Label />
    </kit.LangProvider>,
  );
  expect(container.textContent).toBe('Process (3)|missing.key');
  expect(document.documentElement.lang).toBe('en-US');
  act(() => kit.i18n.setLang('de'));
  expect(container.textContent).toBe('Verarbeiten (3)|missing.key');
  expect(document.documentElement.lang).toBe('de-DE');
  const rendersBefore = renders.length;
  act(() => kit.i18n.setLang('de'));
  expect(renders.length).toBe(rendersBefore);
  act(() => container.querySelector('button')!.click());
  expect(container.textContent).toBe('処理（3 枚）|missing.key');
  expect(document.documentElement.lang).toBe('ja-JP');
  expect(localStorage.getItem('morwick:lang')).toBe('ja');
  expect(kit.translateText('confirm.clearBody', { n: 2 })).toBe('2 枚の画像と、画像ごとの編集をすべて削除します。元に戻すことはできません。');
});

test('without a provider the context gives the language at load and a setLang that does nothing', async () => {
  const kit = await loadPage({ 'morwick:lang': 'es' });
  function Probe() {
    const { lang, setLang } = kit.useLang();
    return <button onClick={() => setLang('de')}>{lang}</button>;
  }
  const { container } = render(<Probe />);
  act(() => container.querySelector('button')!.click());
  expect(container.textContent).toBe('es');
  expect(kit.i18n.getLang()).toBe('es');
});
