// The built page: one style sheet with the kit's section ahead of the application's, and the
// kit's controls on the settings page looking as the kit draws them in both themes.
import { expect, test } from 'vitest';
import { useWorkbench } from './workbench-harness';

const served = useWorkbench();

test('the page has one style sheet, the kit section first and the application section after it', async () => {
  const { context, page } = await served.open();
  const order = await page.evaluate(() => {
    const sheets = [...document.styleSheets];
    const texts = [...sheets[0].cssRules].map((rule) => rule.cssText);
    return {
      sheets: sheets.length,
      firstKit: texts.findIndex((text) => text.includes('.qzk-')),
      firstApp: texts.findIndex((text) => text.startsWith(':root') && text.includes('--bg:')),
      // The kit's native-control rules close its section; no application rule names that attribute.
      lastKit: texts.map((text) => text.includes('data-qzk-native')).lastIndexOf(true),
    };
  });
  await context.close();
  expect(order.sheets).toBe(1);
  expect(order.firstKit).toBe(0);
  expect(order.lastKit).toBeLessThan(order.firstApp);
});

test.each(['dark', 'light'])('settings page in the %s theme: the language select and the pressed segment', async (theme) => {
  const { context, page } = await served.open();
  await page.evaluate((light) => document.documentElement.classList.toggle('light', light), theme === 'light');
  await page.locator('.topbar-actions button').first().click();
  await page.waitForSelector('.qzk-general');
  const look = await page.evaluate(() => {
    const probe = (expression: string) => {
      const i = document.createElement('i');
      i.style.color = expression;
      document.body.append(i);
      const value = getComputedStyle(i).color;
      i.remove();
      return value;
    };
    const select = document.querySelector('.qzk-general select')!;
    const pressed = document.querySelector('.qzk-seg-opt[aria-pressed="true"]')!;
    const box = select.getBoundingClientRect();
    return {
      selectHeight: box.height,
      selectFill: getComputedStyle(select).backgroundColor,
      chevron: getComputedStyle(select).backgroundImage.startsWith('url('),
      inset: probe('var(--inset)'),
      pressedText: getComputedStyle(pressed).color,
      pressedFill: getComputedStyle(pressed).backgroundColor,
      thumb: probe('var(--thumb)'),
    };
  });
  await context.close();
  expect(look.selectHeight).toBe(30);
  expect(look.selectFill).toBe(look.inset);
  expect(look.chevron).toBe(true);
  expect(look.pressedText).toBe('rgb(23, 26, 31)');
  expect(look.pressedFill).toBe(look.thumb);
});
