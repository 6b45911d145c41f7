import { afterEach, expect, test } from 'vitest';
import { cdp } from 'vitest/browser';
import { until } from '../../test-support/wait';
import { createThemeController, DARK_SCHEME_QUERY } from './createThemeController';

const emulateScheme = (value: 'light' | 'dark') =>
  cdp().send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-color-scheme', value }] });

afterEach(async () => {
  await cdp().send('Emulation.setEmulatedMedia', { features: [] });
  document.documentElement.className = '';
  localStorage.clear();
});

test('with the web view defaults, "system" follows the real colour scheme until stopped', async () => {
  await emulateScheme('dark');
  localStorage.setItem('theme-test', 'system');
  document.documentElement.classList.add('keep');
  const theme = createThemeController({ storageKey: 'theme-test' });
  let notified = 0;
  theme.subscribe(() => notified++);
  const stop = theme.init();
  expect(document.documentElement.className).toBe('keep');

  await emulateScheme('light');
  await until(() => document.documentElement.classList.contains('light'), 'the light scheme applied');
  expect(notified).toBe(1);

  theme.setPref('dark');
  expect(localStorage.getItem('theme-test')).toBe('dark');
  expect(document.documentElement.className).toBe('keep');

  theme.setPref('system');
  expect(document.documentElement.classList.contains('light')).toBe(true);
  stop();
  notified = 0;
  // A listener of the test's own hears the change in the same round as the controller would have.
  const dark = matchMedia(DARK_SCHEME_QUERY);
  const heard = new Promise<void>((resolve) => dark.addEventListener('change', () => resolve(), { once: true }));
  await emulateScheme('dark');
  await heard;
  expect(notified).toBe(0);
  expect(document.documentElement.classList.contains('light')).toBe(true);
});
