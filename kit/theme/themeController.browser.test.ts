import { afterEach, expect, test } from 'vitest';
import { cdp } from 'vitest/browser';
import { createThemeController } from './createThemeController';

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
  await expect.poll(() => document.documentElement.classList.contains('light')).toBe(true);
  expect(notified).toBe(1);

  theme.setPref('dark');
  expect(localStorage.getItem('theme-test')).toBe('dark');
  expect(document.documentElement.className).toBe('keep');

  theme.setPref('system');
  expect(document.documentElement.classList.contains('light')).toBe(true);
  stop();
  notified = 0;
  await emulateScheme('dark');
  await new Promise((resolve) => setTimeout(resolve, 50));
  expect(notified).toBe(0);
  expect(document.documentElement.classList.contains('light')).toBe(true);
});
