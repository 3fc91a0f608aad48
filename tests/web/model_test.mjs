// Models of other formats in the browser page: each format the page's
// importer is held to opens through File / Open Model... and through a
// drop, giving the very PLG text `glint convert` writes and the frame
// `glint render` draws of it; a damaged model and one over the page's
// limits are refused, keeping the object that was open; and a page that
// opens no model never fetches the importer.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { MODELS, cutShortStl, endlessPlyHeader, manyObjectsObj, ridgedTorus } from './model_fixtures.mjs';
import {
  TITLE_PREFIX,
  WAIT,
  address,
  button,
  dropFiles,
  endPageSession,
  expectFrame,
  glint,
  menu,
  modal,
  openThroughChooser,
  openViewer,
  recordImporterAnswers,
  source,
  startPageSession,
  waitForTitle,
  waitForViewer,
  waitGone,
  webFolder,
} from './viewer_page.mjs';

const torus = join(source, 'tests/e2e/data/torus.plg');
// The first model also loads the importer.
const FIRST_MODEL = { timeout: 60000 };

let browser;
let server;
let scratch;

before(async () => {
  ({ browser, server, scratch } = await startPageSession('models'));
});

after(() => endPageSession({ browser, server, scratch }));

// A tab that keeps every answer of the importer's worker (window.modelAnswers,
// its progress in window.modelProgress) and every address it asked for
// (page.requested).
async function openModelPage(url = address(server)) {
  const page = await browser.newPage();
  page.faults = [];
  page.requested = [];
  page.on('pageerror', (error) => page.faults.push(error.message));
  page.on('request', (request) => page.requested.push(new URL(request.url()).pathname));
  await recordImporterAnswers(page);
  await page.goto(url);
  await waitForViewer(page);
  return page;
}

// The same, with the test torus open.
async function openTorusPage() {
  const page = await openModelPage();
  await openThroughChooser(page, torus);
  await waitForTitle(page, `${TITLE_PREFIX}(torus.plg)`);
  return page;
}

// The fixture's files in a folder of their own; the model's path.
function writeModel(fixture, folder) {
  mkdirSync(folder, { recursive: true });
  for (const file of fixture.files) writeFileSync(join(folder, file.name), file.bytes);
  return join(folder, fixture.files[0].name);
}

// What glint convert makes of the model: the PLG file and its text.
function glintConvert(model) {
  const output = model.replace(/\.[^.]*$/, '') + '.expected.plg';
  execFileSync(glint, ['convert', model, '-o', output], { stdio: ['ignore', 'ignore', 'inherit'] });
  return { file: output, text: readFileSync(output, 'utf8') };
}

async function chooseModel(page, paths) {
  const [chooser] = await Promise.all([page.waitForFileChooser(WAIT), menu(page, 'File', 'Open Model...')]);
  await chooser.accept(paths);
}

async function lastAnswer(page) {
  return page.evaluate(() => window.modelAnswers[window.modelAnswers.length - 1]);
}

async function noticeText(page) {
  return page.$eval('#notice', (line) => (line.hidden ? '' : line.textContent));
}

// The page's object is glint convert's, text and first frame.
async function expectConverted(page, fixture, model, how) {
  const name = fixture.files[0].name;
  await waitForTitle(page, `${TITLE_PREFIX}(${name})`).catch(async (error) => {
    throw new Error(
      `${fixture.format} by ${how}: ${error.message}; the importer said ${JSON.stringify(await lastAnswer(page))}`,
    );
  });
  const expected = glintConvert(model);
  const answer = await lastAnswer(page);
  assert.equal(answer.kind, 'done', `${fixture.format} by ${how}`);
  assert.equal(answer.plg, expected.text, `${fixture.format} by ${how}: the PLG text`);
  await expectFrame(page, scratch, expected.file, {}, `${fixture.format} by ${how}`);
}

describe('models of other formats in the page', () => {
  test('a page that opens only PLG files never fetches the importer', async () => {
    const page = await openTorusPage();
    assert.deepEqual(
      page.requested.filter((path) => path.includes('/importer/')),
      [],
    );
    assert.deepEqual(page.faults, []);
    await page.close();
  });

  test('every format opens through File / Open Model... and through a drop, as glint convert converts it', async () => {
    const page = await openModelPage();
    for (const [index, fixture] of MODELS.entries()) {
      const model = writeModel(fixture, join(scratch, `model-${index}`));
      const paths = fixture.files.map((file) => join(scratch, `model-${index}`, file.name));
      if (index === 0) {
        await chooseModel(page, paths);
        await page.waitForFunction(() => window.modelAnswers.length > 0, FIRST_MODEL);
      } else {
        await chooseModel(page, paths);
      }
      await expectConverted(page, fixture, model, 'the chooser');
      // Another object in between, so the drop's title is news.
      await openThroughChooser(page, torus);
      await waitForTitle(page, `${TITLE_PREFIX}(torus.plg)`);
      await dropFiles(page, fixture.files);
      await expectConverted(page, fixture, model, 'a drop');
    }
    assert.ok(page.requested.some((path) => path.endsWith('/importer/assimpjs.wasm')));
    // The importer's load was told in shares of its size, up to the whole.
    const loading = await page.evaluate(() =>
      window.modelProgress.filter((p) => p.stage === 'loading the model importer (assimp)').map((p) => p.percent),
    );
    assert.equal(loading[loading.length - 1], 100, `progress ${loading}`);
    assert.ok(
      loading.some((percent) => percent >= 0 && percent < 100),
      `progress ${loading}`,
    );
    assert.deepEqual(page.faults, []);
    await page.close();
  });

  test("a model in the page's folder opens from the address, with the buffer its glTF names", async () => {
    const fixture = MODELS.find((model) => model.format.startsWith('glTF'));
    const folder = join(webFolder, 'test-models');
    const model = writeModel(fixture, folder);
    try {
      const page = await openModelPage(address(server, `index.html?object=test-models/${fixture.files[0].name}`));
      await page.waitForFunction(() => window.modelAnswers.length > 0, FIRST_MODEL);
      await waitForTitle(page, `${TITLE_PREFIX}(test-models/${fixture.files[0].name})`).catch(async (error) => {
        throw new Error(
          `${error.message}; title ${await page.title()}; asked for ${page.requested.join(' ')}; the importer said ${JSON.stringify(await lastAnswer(page))}`,
        );
      });
      const answer = await lastAnswer(page);
      assert.equal(answer.plg, glintConvert(model).text);
      assert.deepEqual(page.faults, []);
      await page.close();
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  // A buffer named outside the page's folder is not fetched, though the
  // server has it: the importer misses it, and the viewer's box says so.
  test('a buffer a glTF of the address names outside its folder is not fetched', async () => {
    const fixture = MODELS.find((model) => model.format.startsWith('glTF'));
    const folder = join(webFolder, 'test-models');
    const json = JSON.parse(new TextDecoder().decode(fixture.files[0].bytes));
    json.buffers[0].uri = '../outside.bin';
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'reaching.gltf'), JSON.stringify(json));
    writeFileSync(join(webFolder, 'outside.bin'), fixture.files[1].bytes);
    try {
      const page = await openModelPage(address(server, 'index.html?object=test-models/reaching.gltf'));
      const box = await modal(page, 'alertdialog', 'Open Model').catch(() => null);
      assert.ok(box !== null, `no box; the importer said ${JSON.stringify(await lastAnswer(page))}`);
      assert.match(
        await box.evaluate((element) => element.textContent),
        /reaching\.gltf: the importer \(assimp\) cannot read it/,
      );
      assert.ok(!page.requested.includes('/outside.bin'), page.requested.join(' '));
      assert.equal(await page.title(), 'Glintvale');
      await page.close();
    } finally {
      rmSync(folder, { recursive: true, force: true });
      rmSync(join(webFolder, 'outside.bin'), { force: true });
    }
  });

  // A glTF may name one buffer file for many buffers: it is fetched once,
  // and counts once against the page's limit (300 times its 256 KB would
  // be over it).
  test(
    'a buffer file a glTF names many times is fetched and counted once',
    async () => {
      const fixture = MODELS.find((model) => model.format.startsWith('glTF'));
      const folder = join(webFolder, 'test-models');
      const json = JSON.parse(new TextDecoder().decode(fixture.files[0].bytes));
      json.buffers = Array.from({ length: 300 }, () => json.buffers[0]);
      const padded = new Uint8Array(256 * 1024);
      padded.set(fixture.files[1].bytes);
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, 'many.gltf'), JSON.stringify(json));
      writeFileSync(join(folder, fixture.files[1].name), padded);
      try {
        const page = await openModelPage(address(server, 'index.html?object=test-models/many.gltf'));
        await waitForTitle(page, `${TITLE_PREFIX}(test-models/many.gltf)`).catch(async (error) => {
          throw new Error(`${error.message}; the page said ${await noticeText(page)}`);
        });
        assert.equal((await lastAnswer(page)).plg, glintConvert(join(folder, 'many.gltf')).text);
        const fetched = page.requested.filter((path) => path === `/test-models/${fixture.files[1].name}`);
        assert.equal(fetched.length, 1, page.requested.join(' '));
        await page.close();
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
    FIRST_MODEL,
  );

  // Whatever the file's name, that of the page's own rewritten copy too.
  for (const name of [manyObjectsObj(0).name, 'eased.obj']) {
    test(`an OBJ file of a thousand objects gives glint convert's objects (${name})`, async () => {
      const page = await openModelPage();
      const file = manyObjectsObj(1200);
      const path = join(scratch, name);
      writeFileSync(path, file.bytes);
      await chooseModel(page, [path]);
      await page.waitForFunction(() => window.modelAnswers.length > 0, FIRST_MODEL);
      const answer = await lastAnswer(page);
      assert.equal(answer.kind, 'done', JSON.stringify(answer));
      await waitForTitle(page, `${TITLE_PREFIX}(${name})`);
      assert.equal(answer.plg, glintConvert(path).text);
      assert.deepEqual(page.faults, []);
      await page.close();
    });
  }

  // The simplifier is the npm package's build, so the object is not glint
  // convert's to the vertex (README has the difference), but it fits.
  test('a model over the store opens simplified until it fits', async () => {
    const page = await openModelPage();
    const path = join(scratch, 'ridges.obj');
    writeFileSync(path, ridgedTorus(120, 100));
    await chooseModel(page, [path]);
    await page.waitForFunction(() => window.modelAnswers.length > 0, FIRST_MODEL);
    await waitForTitle(page, `${TITLE_PREFIX}(ridges.obj)`);
    const answer = await lastAnswer(page);
    assert.equal(answer.kind, 'done');
    assert.match(
      answer.summary,
      /^ridges\.obj: 1 mesh, 12000 vertices, 24000 triangles\nsimplified to fit 15000 vertices and 15000 triangles\n/,
    );
    const [vertices, triangles] = answer.plg.split('\n')[0].split(' ').slice(1).map(Number);
    assert.ok(
      vertices <= 15000 && triangles <= 15000 && triangles > 14000,
      `${vertices} vertices, ${triangles} triangles`,
    );
    assert.deepEqual(page.faults, []);
    await page.close();
  });

  // A damaged model gets the viewer's box with the reason; the object that
  // was open stays, title and frame.
  for (const [what, file, reason] of [
    ['a binary STL cut short', cutShortStl(), /cut\.stl: the importer \(assimp\) cannot read it/],
    ['a PLY header that never ends', endlessPlyHeader(), /end_header/],
  ]) {
    test(`${what} is refused with the viewer's box, keeping the object`, async () => {
      const page = await openTorusPage();
      const path = join(scratch, file.name);
      writeFileSync(path, file.bytes);
      await chooseModel(page, [path]);
      const box = await modal(page, 'alertdialog', 'Open Model');
      const text = await box.evaluate((element) => element.textContent);
      assert.match(text, reason);
      await (await button(page, box, 'OK')).click();
      await waitGone(page, 'alertdialog', 'Open Model');
      assert.equal(await page.title(), `${TITLE_PREFIX}(torus.plg)`);
      await expectFrame(page, scratch, torus, {}, `after ${what}`);
      assert.deepEqual(page.faults, []);
      await page.close();
    });
  }

  // The importer's module is held back on its way, so the first open is
  // caught while it loads.
  test('the first model says what it loads, with its progress, and Cancel stops it, keeping the object', async () => {
    const page = await openTorusPage();
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (request.url().endsWith('/importer/assimpjs.wasm')) held.then(() => request.continue());
      else request.continue();
    });
    const fixture = MODELS[0];
    writeModel(fixture, join(scratch, 'cancelled'));
    await chooseModel(
      page,
      fixture.files.map((file) => join(scratch, 'cancelled', file.name)),
    );
    await page
      .waitForFunction(
        () =>
          /loading the model importer \(assimp\)/.test(document.getElementById('model-progress')?.textContent || ''),
        WAIT,
      )
      .catch(async (error) => {
        const line = await page.evaluate(() => document.getElementById('model-progress')?.textContent);
        throw new Error(`${error.message}; the progress line: ${line}; asked for ${page.requested.join(' ')}`);
      });
    await (await button(page, page, 'Cancel')).click();
    await page.waitForFunction(() => document.getElementById('model-progress').hidden, WAIT);
    assert.equal(await noticeText(page), `Opening ${fixture.files[0].name} was cancelled.`);
    release();
    assert.equal(await page.title(), `${TITLE_PREFIX}(torus.plg)`);
    await expectFrame(page, scratch, torus, {}, 'after a cancelled model');
    // The viewer takes keys again.
    await page.keyboard.press('ArrowRight');
    await expectFrame(page, scratch, torus, { yaw: 2 }, 'a key after a cancelled model');
    assert.deepEqual(page.faults, []);
    await page.close();
  });

  test("a model over the page's limit is refused with a line before it is read, keeping the object", async () => {
    const page = await openTorusPage();
    const limit = Number(
      /PAGE_MODEL_MAX_MB = (\d+);/.exec(readFileSync(join(source, 'platform/web/importer/page_limits.h'), 'utf8'))[1],
    );
    const path = join(scratch, 'huge.stl');
    writeFileSync(path, '');
    truncateSync(path, (limit + 1) * 1024 * 1024);
    await chooseModel(page, [path]);
    await page.waitForFunction(() => !document.getElementById('notice').hidden, WAIT);
    assert.ok(
      (await noticeText(page)).startsWith(
        `huge.stl was not opened: its files are ${limit + 1}.0 MB, more than the ${limit} MB the page reads for one model`,
      ),
      await noticeText(page),
    );
    assert.deepEqual(
      page.requested.filter((p) => p.includes('/importer/') && !p.endsWith('model_open.js')),
      [],
    );
    assert.equal(await page.title(), `${TITLE_PREFIX}(torus.plg)`);
    await expectFrame(page, scratch, torus, {}, 'after a model over the limit');
    assert.deepEqual(page.faults, []);
    await page.close();
  });
});
