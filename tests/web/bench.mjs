// Runs the page's bench (index.html?bench=FRAMES, in page.js) in headless
// chromium and prints its line of JSON (frames, median_ms, min_ms, and
// first_frame_ms: from the start of the page's load to the first frame of
// the opened object).
//
//   node tests/web/bench.mjs [FRAMES]     (default 1000)
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { serveFolder } from '../../platform/web/serve.mjs';
import { launchBrowser } from './browser.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const frames = process.argv[2] === undefined ? 1000 : Number(process.argv[2]);
if (!Number.isInteger(frames) || frames < 1 || frames > 100000) {
  console.error('usage: node tests/web/bench.mjs [FRAMES]  (1 to 100000)');
  process.exit(2);
}

const scratch = mkdtempSync(join(tmpdir(), 'glintvale-bench-'));
const server = await serveFolder(process.env.GLINT_WEB_DIR || join(source, 'build/web-build/page'), 0);
const browser = await launchBrowser(join(scratch, 'profile'));
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html?bench=${frames}`);
  await page.waitForSelector('#bench-result', { timeout: 60000 + frames * 50 });
  console.log(await page.$eval('#bench-result', (element) => element.textContent));
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
