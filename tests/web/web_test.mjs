// The browser edition in Debian's chromium, headless, driven through
// puppeteer-core: the page is served from build/web on 127.0.0.1, files are
// opened through the browser's real file chooser, and the canvas is compared
// pixel for pixel with `glint render` of the same view through the display
// palette.
//
//   GLINT_EXE        the glint that renders the reference frames
//   GLINT_WEB_DIR    the built page (default: build/web of the source tree)
//   CHROMIUM         the browser (default: /usr/bin/chromium)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveFolder } from '../../platform/web/serve.mjs';
import { launchBrowser } from './browser.mjs';
import { readPng, rgbAt } from './png.mjs';
import { readWalkthrough, readWalkthroughText, replayWalkthrough } from './walkthrough.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, '../..');
const webFolder = process.env.GLINT_WEB_DIR || join(source, 'build/web');
const glint = process.env.GLINT_EXE || join(source, 'build/release/tools/glint/glint');
const torus = join(source, 'tests/e2e/data/torus.plg');
const malformed = join(source, 'tests/e2e/data/missing_vertex.plg');
const envMap = join(webFolder, 'env.map');
const failures = join(source, 'build/web-test-failures');

const TITLE_PREFIX = '3D Environment map of object: ';
const ENDED = (status) => `Glintvale has ended (exit status ${status}). Reload to start again.`;
const WAIT = { timeout: 10000 };

let browser;
let server;          // the page as built
let serverNoMap;     // the same page with env.map missing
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

const address = (which, page = 'index.html') => `http://127.0.0.1:${which.address().port}/${page}`;

// A fresh page with the viewer started; faults of the page's own scripts
// fail the test.
async function openViewer(url) {
  const page = await browser.newPage();
  page.faults = [];
  page.on('pageerror', (error) => page.faults.push(error.message));
  await page.goto(url);
  return page;
}

async function waitForViewer(page) {
  await page.waitForSelector('aria/File[role="menuitem"]', WAIT);
}

async function menu(page, popup, item) {
  await (await page.waitForSelector(`aria/${popup}[role="menuitem"]`, WAIT)).click();
  await (await page.waitForSelector(`aria/${item}[role="menuitem"]`, { ...WAIT, visible: true })).click();
}

async function openThroughChooser(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(WAIT), menu(page, 'File', 'Open PLG...')]);
  await chooser.accept([file]);
}

async function endLine(page) {
  await page.waitForSelector('#ended:not([hidden])', WAIT);
  return page.$eval('#ended', (element) => element.textContent);
}

// A modal element by role and accessible name, once it is shown.
async function modal(page, role, name) {
  return page.waitForSelector(`aria/${name}[role="${role}"]`, { ...WAIT, visible: true });
}

async function button(page, scope, name) {
  return scope.waitForSelector(`aria/${name}[role="button"]`, { ...WAIT, visible: true });
}

async function waitGone(page, role, name) {
  await page.waitForSelector(`aria/${name}[role="${role}"]`, { ...WAIT, hidden: true });
}

// The reference frame of glint render for a view.
function referenceFrame(view) {
  const output = join(scratch, 'reference.png');
  const args = ['render', view.object, '-o', output, '--env', envMap, '--yaw', String(view.yaw), '--pitch',
    String(view.pitch), '--distance', String(view.distance)];
  if (view.wireframe) args.push('--wireframe');
  execFileSync(glint, args, { stdio: ['ignore', 'ignore', 'inherit'] });
  return readPng(readFileSync(output));
}

// Pixels of the canvas screenshot that differ from the reference, with the
// first one described. On a difference both images are kept in
// build/web-test-failures for a look.
async function frameMismatches(page, view, what) {
  const expected = referenceFrame(view);
  const canvas = await page.$('#client');
  const shotBytes = Buffer.from(await canvas.screenshot({ type: 'png' }));
  const shot = readPng(shotBytes);
  assert.equal(shot.width, expected.width, 'canvas width');
  assert.equal(shot.height, expected.height, 'canvas height');
  let count = 0;
  let first = '';
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const got = rgbAt(shot, x, y);
      const want = rgbAt(expected, x, y);
      if (got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2]) {
        if (count++ === 0) first = ` first at (${x}, ${y}): ${got} instead of ${want}`;
      }
    }
  }
  if (count === 0) return 0;
  const name = what.replace(/[^A-Za-z0-9]+/g, '-');
  mkdirSync(failures, { recursive: true });
  writeFileSync(join(failures, `${name}.canvas.png`), shotBytes);
  copyFileSync(join(scratch, 'reference.png'), join(failures, `${name}.expected.png`));
  return `${count} pixels differ;${first} (images in ${failures})`;
}

async function expectFrame(page, view, what) {
  assert.equal(await frameMismatches(page, view, what), 0, `${what}: ${JSON.stringify(view)}`);
}

async function press(page, key, times = 1) {
  for (let i = 0; i < times; ++i) await page.keyboard.press(key);
}

// A position on the canvas in frame pixels, in page coordinates.
async function canvasPoint(page, x, y) {
  const box = await (await page.$('#client')).boundingBox();
  return [box.x + x, box.y + y];
}

async function settle(page) {
  // Events reach the viewer through the page's queue; two animation frames
  // are enough for everything queued so far to be drawn.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

describe('the browser edition', () => {
  // The person's walk-through of tests/scenarios/walkthrough.txt, which the
  // Qt and Windows editions replay too.
  test('replays the person\'s walk-through', async () => {
    const steps = readWalkthrough(join(source, 'tests/scenarios/walkthrough.txt'));
    const page = await openViewer(address(server));
    await waitForViewer(page);
    await replayWalkthrough(page, steps, {
      menu, modal, button, waitGone, settle, canvasPoint, endLine, expectFrame, readPng, rgbAt, ended: ENDED,
      objectPath: (name) => join(source, 'tests/e2e/data', name),
      objectTitle: (name) => `${TITLE_PREFIX}(${name})`,
    });
    assert.deepEqual(page.faults, []);
    await page.close();
  });

  test('the walk-through\'s reader refuses every line that is not a step, naming its line', () => {
    const lines = readFileSync(join(source, 'tests/scenarios/not_steps.txt'), 'utf8').split('\n')
      .filter((line) => line !== '' && !line.startsWith('#'));
    assert.ok(lines.length > 20);
    for (const line of lines) {
      assert.throws(() => readWalkthroughText(`title Glintvale\n${line}\n`, 'case'), /^Error: case:2: /, line);
    }
  });

  test('a malformed object gives the fatal-error box, then the end with status 0', async () => {
    const page = await openViewer(address(server));
    await waitForViewer(page);
    await openThroughChooser(page, malformed);
    const box = await modal(page, 'alertdialog', 'Fatal Error!');
    assert.equal(await page.$('#ended:not([hidden])'), null, 'ended before the box was dismissed');
    await (await button(page, box, 'OK')).click();
    assert.equal(await endLine(page), ENDED(0));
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
    const bytes = [...readFileSync(torus)];
    await page.evaluate((content) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(content)], 'dropped.plg'));
      for (const type of ['dragover', 'drop']) {
        document.getElementById('client').dispatchEvent(
          new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }
    }, bytes);
    await page.waitForFunction((title) => document.title === title, WAIT, `${TITLE_PREFIX}(dropped.plg)`);
    await expectFrame(page, { object: torus, yaw: 0, pitch: 60, distance: 600 }, 'a dropped object');
    assert.deepEqual(page.faults, []);
    await page.close();
  });
});
