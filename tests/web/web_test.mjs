// The browser edition in Debian's chromium, headless, driven through
// puppeteer-core: the page is served from its build folder on 127.0.0.1, files are
// opened through the browser's real file chooser, and the canvas is compared
// pixel for pixel with `glint render` of the same view through the display
// palette.
//
//   GLINT_EXE        the glint that renders the reference frames
//   GLINT_WEB_DIR    the built page (default: build/web-build/page of the source tree)
//   CHROMIUM         the browser (default: /usr/bin/chromium)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveFolder } from '../../platform/web/serve.mjs';
import { launchBrowser } from './browser.mjs';
import { readPng, rgbAt } from './png.mjs';
import * as viewer from './viewer_page.mjs';
import { readWalkthrough, readWalkthroughText, replayWalkthrough } from './walkthrough.mjs';

const { TITLE_PREFIX, WAIT, address, button, canvasPoint, dropFile, endLine, envMap, menu, modal } = viewer;
const { openThroughChooser, settle, source, waitForViewer, waitGone, webFolder } = viewer;
const torus = join(source, 'tests/e2e/data/torus.plg');
const malformed = join(source, 'tests/e2e/data/missing_vertex.plg');

const ENDED = (status) => `Glintvale has ended (exit status ${status}). Reload to start again.`;

let browser;
let server; // the page as built
let serverNoMap; // the same page with env.map missing
let scratch;

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'glintvale-web-'));
  server = await serveFolder(webFolder, 0);
  serverNoMap = await serveFolder(webFolder, 0, (path) => path === '/env.map');
  browser = await launchBrowser(join(scratch, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  server?.close();
  serverNoMap?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const openViewer = (url) => viewer.openViewer(browser, url);
// The frame of a view ({ object, yaw, pitch, distance, wireframe }).
const expectFrame = (page, view, what) => viewer.expectFrame(page, scratch, view.object, view, what);

describe('the browser edition', () => {
  // The person's walk-through of tests/scenarios/walkthrough.txt, which the
  // Qt and Windows editions replay too.
  test("replays the person's walk-through", async () => {
    const steps = readWalkthrough(join(source, 'tests/scenarios/walkthrough.txt'));
    const page = await openViewer(address(server));
    await waitForViewer(page);
    await replayWalkthrough(page, steps, {
      menu,
      modal,
      button,
      waitGone,
      settle,
      canvasPoint,
      endLine,
      expectFrame,
      readPng,
      rgbAt,
      ended: ENDED,
      objectPath: (name) => join(source, 'tests/e2e/data', name),
      objectTitle: (name) => `${TITLE_PREFIX}(${name})`,
    });
    assert.deepEqual(page.faults, []);
    await page.close();
  });

  test("the walk-through's reader refuses every line that is not a step, naming its line", () => {
    const lines = readFileSync(join(source, 'tests/scenarios/not_steps.txt'), 'utf8')
      .split('\n')
      .filter((line) => line !== '' && !line.startsWith('#'));
    assert.ok(lines.length > 20);
    for (const line of lines) {
      assert.throws(() => readWalkthroughText(`title Glintvale\n${line}\n`, 'case'), /^Error: case:2: /, line);
    }
  });

  test('a malformed object gives the fatal-error box, then its line on standard error and status 1', async () => {
    const page = await openViewer(address(server));
    await waitForViewer(page);
    await openThroughChooser(page, malformed);
    const box = await modal(page, 'alertdialog', 'Fatal Error!');
    assert.equal(await page.$('#ended:not([hidden])'), null, 'ended before the box was dismissed');
    assert.equal(await page.$eval('#stderr', (element) => element.textContent), '', 'written before the box went');
    await (await button(page, box, 'OK')).click();
    assert.equal(await endLine(page), ENDED(1));
    const errors = await page.$eval('#stderr', (element) => element.textContent);
    assert.match(errors, /^glintvale: \S*missing_vertex\.plg:3: I didn't find the correct number of vertices\.\n?$/);
    assert.deepEqual(page.faults, []);
    await page.close();
  });

  test('without env.map the viewer ends with status 1; its own env.map restarts it; a drop opens', async () => {
    const page = await openViewer(address(serverNoMap));
    assert.equal(await endLine(page), ENDED(1));
    const errors = await page.$eval('#stderr', (element) => element.textContent);
    assert.match(errors, /Can't read block length\./);

    // "Use your own env.map…" starts the viewer again with the chosen map.
    const [chooser] = await Promise.all([page.waitForFileChooser(WAIT), page.click('#own-env')]);
    await chooser.accept([envMap]);
    await page.waitForSelector('#ended[hidden]', WAIT);
    await waitForViewer(page);
    assert.equal(await page.title(), 'Glintvale');
    assert.equal(await page.$eval('#stderr', (element) => element.textContent), '');

    // A .plg file dropped on the page opens through the open command.
    await dropFile(page, 'dropped.plg', readFileSync(torus));
    await page.waitForFunction((title) => document.title === title, WAIT, `${TITLE_PREFIX}(dropped.plg)`);
    await expectFrame(page, { object: torus, yaw: 0, pitch: 60, distance: 600 }, 'a dropped object');
    assert.deepEqual(page.faults, []);
    await page.close();
  });
});
