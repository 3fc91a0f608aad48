// The browser edition in Debian's chromium, headless, driven through
// puppeteer-core: the page is served from its build folder on 127.0.0.1, files are
// opened through the browser's real file chooser, and the canvas is compared
// pixel for pixel with `glint render` of the same view through the display
// palette.
//
//   GLINT_EXE        the glint that renders the reference frames
//   GLINT_FIRST_VIEW_MODELS
//                    the program that writes the models the scenarios open
//                    (default: build/release/tests/tools/convert/first_view_models)
//   GLINT_WEB_DIR    the built page (default: build/web-build/page of the source tree)
//   CHROMIUM         the browser (default: /usr/bin/chromium)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { serveFolder } from '../../platform/web/serve.mjs';
import { readPng, rgbAt } from './png.mjs';
import { exceptionFor, readScenario, scenarioFiles, scenarioFolder } from './scenario.mjs';
import * as viewer from './viewer_page.mjs';
import { replayScenario } from './walkthrough.mjs';

const { TITLE_PREFIX, WAIT, address, button, canvasPoint, dropFile, dropFiles, endLine, envMap, menu, modal } = viewer;
const { settle, source, waitForViewer, waitGone, webFolder } = viewer;
const data = join(source, 'tests/e2e/data');
const torus = join(data, 'torus.plg');

const ENDED = (status) => `Glintvale has ended (exit status ${status}). Reload to start again.`;

let browser;
let serverNoMap; // the page as built with env.map missing
let scratch;
const servers = []; // the pages the scenarios started

before(async () => {
  ({ browser, server: serverNoMap, scratch } = await viewer.startPageSession('web', (path) => path === '/env.map'));
});

after(async () => {
  for (const server of servers) server.close();
  await viewer.endPageSession({ browser, server: serverNoMap, scratch });
});

const openViewer = (url) => viewer.openViewer(browser, url);
// The frame of a view ({ object, yaw, pitch, distance, wireframe }).
const expectFrame = (page, view, what) => viewer.expectFrame(page, scratch, view.object, view, what);

// A fresh tab on a copy of the built page, served, as a `start` step asks:
// its env.map from tests/e2e/data or none, the object it names in
// objects/ and in the address (?object=), at its device scale.
let pages = 0;
async function startPage(start) {
  const folder = join(scratch, `page-${++pages}`);
  cpSync(webFolder, folder, { recursive: true });
  if (start.envMap !== '') rmSync(join(folder, 'env.map'));
  if (start.envMap !== '' && start.envMap !== 'none') copyFileSync(join(data, start.envMap), join(folder, 'env.map'));
  let query = '';
  if (start.hasFile) {
    const [path] = start.arguments;
    const name = path.startsWith('objects/') ? path.slice('objects/'.length) : '';
    if (name !== '' && existsSync(join(data, name))) copyFileSync(join(data, name), join(folder, 'objects', name));
    query = `?object=${encodeURIComponent(path)}`;
  }
  const server = await serveFolder(folder, 0);
  servers.push(server);
  const page = await browser.newPage();
  page.faults = [];
  page.on('pageerror', (error) => page.faults.push(error.message));
  if (start.scale !== 1) await page.setViewport({ width: 900, height: 700, deviceScaleFactor: start.scale });
  await page.goto(address(server, `index.html${query}`));
  return page;
}

// A model of first_view_models.h, the program writing them all once into
// the scratch folder.
let modelsFolder = null;
function modelPath(name) {
  if (modelsFolder === null) {
    modelsFolder = join(scratch, 'models');
    const program =
      process.env.GLINT_FIRST_VIEW_MODELS || join(source, 'build/release/tests/tools/convert/first_view_models');
    execFileSync(program, [modelsFolder], { stdio: ['ignore', 'ignore', 'inherit'] });
  }
  return join(modelsFolder, name);
}

// What glint convert makes of a model: the PLG file beside it.
function glintConvert(model) {
  const output = `${model}.plg`;
  execFileSync(viewer.glint, ['convert', model, '-o', output], { stdio: ['ignore', 'ignore', 'inherit'] });
  return output;
}

const EDITION = {
  startPage,
  menu,
  modal,
  button,
  waitGone,
  settle,
  waitForViewer,
  canvasPoint,
  dropFiles,
  endLine,
  readPng,
  rgbAt,
  ended: ENDED,
  // The frame of a view ({ object, yaw, pitch, distance, wireframe }).
  expectFrame: (page, view, what, scale) => viewer.expectFrame(page, scratch, view.object, view, what, scale),
  objectPath: (name) => join(data, name),
  samplePath: (name) => join(source, 'assets/objects', name),
  modelPath,
  glintConvert,
  // The title names a chosen or dropped file by its name, one of the
  // address by its path there.
  objectTitle: (name, argument) => `${TITLE_PREFIX}(${argument || name})`,
};

// Every scenario of tests/scenarios, which the Qt and Windows editions
// replay too.
describe('the scenarios', () => {
  for (const name of scenarioFiles()) {
    const scenario = readScenario(join(scenarioFolder, name));
    const reason = exceptionFor(scenario, 'browser');
    test(name, { skip: reason || false }, () => replayScenario(scenario, EDITION));
  }
});

describe('the browser edition', () => {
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
