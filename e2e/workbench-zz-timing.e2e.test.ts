import { test } from 'vitest';
import { buildAndServe, download, dropFiles, launchChromium, makeImages, openWorkbench, pressRunKey, waitForReport } from './workbench-harness';
test('timing', async () => {
  let t = Date.now();
  const lap = (l: string) => { console.log(l, Date.now() - t); t = Date.now(); };
  const served = await buildAndServe(); lap('build');
  const browser = await launchChromium(); lap('launch');
  for (let i = 0; i < 2; i++) {
    const { context, page } = await openWorkbench(browser, served.url); lap('open');
    const [p] = await makeImages(page, [{ name: 'p.png', width: 80, height: 40, left: 'red', right: 'blue' }]); lap('make');
    await dropFiles(page, [p]); lap('drop');
    await pressRunKey(page); lap('press');
    await waitForReport(page, 'Results (1 ok)'); lap('report');
    await download(page, () => page.click('[data-pane="rail"] .results-list button:text-is("Download")')); lap('download');
    await context.close(); lap('close');
  }
  await browser.close(); await served.close();
});
