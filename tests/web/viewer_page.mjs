// What the browser tests do with the viewer's page: open it in a fresh tab,
// drive its menus and modals, and compare the canvas with `glint render`
// through the display palette, pixel for pixel.
//
//   GLINT_EXE        the glint that renders the reference frames
//   GLINT_WEB_DIR    the built page (default: build/web-build/page of the source tree)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveFolder } from '../../platform/web/serve.mjs';
import { launchBrowser } from './browser.mjs';
import { readPng, rgbAt } from './png.mjs';

export const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webFolder = process.env.GLINT_WEB_DIR || join(source, 'build/web-build/page');
export const glint = process.env.GLINT_EXE || join(source, 'build/release/tools/glint/glint');
export const envMap = join(webFolder, 'env.map');
const failures = join(source, 'build/web-test-failures');

export const TITLE_PREFIX = '3D Environment map of object: ';
export const WAIT = { timeout: 10000 };

export const address = (server, page = 'index.html') => `http://127.0.0.1:${server.address().port}/${page}`;

// What a test file's cases share: a scratch folder named after the file
// (the browser's profile inside it), the built page served on a free port
// (hide, as serveFolder takes it, answers 404 for the paths it picks) and one
// browser. Started in the file's before hook and ended by endPageSession in
// its after hook; a start that fails half way ends what it had started.
export async function startPageSession(name, hide) {
  const session = { scratch: mkdtempSync(join(tmpdir(), `glintvale-${name}-`)) };
  try {
    session.server = await serveFolder(webFolder, 0, hide);
    session.browser = await launchBrowser(join(session.scratch, 'profile'));
    return session;
  } catch (error) {
    await endPageSession(session);
    throw error;
  }
}

export async function endPageSession({ browser, server, scratch }) {
  if (browser) await browser.close();
  server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
}

// A fresh tab with the page loaded; faults of the page's own scripts are
// collected in page.faults for the test to check.
export async function openViewer(browser, url) {
  const page = await browser.newPage();
  page.faults = [];
  page.on('pageerror', (error) => page.faults.push(error.message));
  await page.goto(url);
  return page;
}

// Keeps, in the page, every answer of the model importer's worker
// (window.modelAnswers) and its progress (window.modelProgress), from the
// next load on.
export async function recordImporterAnswers(page) {
  await page.evaluateOnNewDocument(() => {
    window.modelAnswers = [];
    window.modelProgress = [];
    const PageWorker = window.Worker;
    window.Worker = function (url, options) {
      const worker = new PageWorker(url, options);
      worker.addEventListener('message', (event) => {
        if (event.data.kind !== 'progress') window.modelAnswers.push(event.data);
        else window.modelProgress.push(event.data);
      });
      return worker;
    };
  });
}

export async function waitForViewer(page) {
  await page.waitForSelector('aria/File[role="menuitem"]', WAIT);
}

export async function waitForTitle(page, title) {
  await page.waitForFunction((wanted) => document.title === wanted, WAIT, title);
}

export async function menu(page, popup, item) {
  await (await page.waitForSelector(`aria/${popup}[role="menuitem"]`, WAIT)).click();
  await (await page.waitForSelector(`aria/${item}[role="menuitem"]`, { ...WAIT, visible: true })).click();
}

export async function openThroughChooser(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(WAIT), menu(page, 'File', 'Open PLG...')]);
  await chooser.accept([file]);
}

// A modal element by role and accessible name, once it is shown.
export async function modal(page, role, name) {
  return page.waitForSelector(`aria/${name}[role="${role}"]`, { ...WAIT, visible: true });
}

export async function button(page, scope, name) {
  return scope.waitForSelector(`aria/${name}[role="button"]`, { ...WAIT, visible: true });
}

// The page's line for the viewer's end, once it is shown.
export async function endLine(page) {
  await page.waitForSelector('#ended:not([hidden])', WAIT);
  return page.$eval('#ended', (element) => element.textContent);
}

// A file dropped on the canvas, as a person drags one from a file manager.
export async function dropFile(page, name, bytes) {
  await dropFiles(page, [{ name, bytes }]);
}

// Files ([{ name, bytes }]) dropped together on the canvas, at a point of
// the page when given ([x, y]).
export async function dropFiles(page, files, point = null) {
  await page.evaluate(
    (all, where) => {
      const transfer = new DataTransfer();
      for (const { name, content } of all) transfer.items.add(new File([new Uint8Array(content)], name));
      const position = where ? { clientX: where[0] - window.scrollX, clientY: where[1] - window.scrollY } : {};
      for (const type of ['dragover', 'drop']) {
        document
          .getElementById('client')
          .dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true, ...position }));
      }
    },
    files.map(({ name, bytes }) => ({ name, content: [...bytes] })),
    point,
  );
}

export async function waitGone(page, role, name) {
  await page.waitForSelector(`aria/${name}[role="${role}"]`, { ...WAIT, hidden: true });
}

// Events reach the viewer through the page's queue; two animation frames
// are enough for everything queued so far to be drawn.
export async function settle(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// A position on the canvas in frame pixels, in page coordinates: the
// middle of the frame pixel, so that a canvas placed at a fraction of a CSS
// pixel (as at device scale 2) still maps it to that frame pixel.
export async function canvasPoint(page, x, y) {
  const box = await (await page.$('#client')).boundingBox();
  return [box.x + ((x + 0.5) * box.width) / 600, box.y + ((y + 0.5) * box.height) / 400];
}

// glint render of an object: the viewer's first frame, or the view given
// ({ yaw, pitch, distance, wireframe }), with the env.map at view.env (else
// the page's).
export function referenceFrame(scratch, object, view = {}) {
  const output = join(scratch, 'reference.png');
  const args = ['render', object, '-o', output, '--env', view.env ?? envMap];
  for (const name of ['yaw', 'pitch', 'distance'])
    if (view[name] !== undefined) args.push(`--${name}`, String(view[name]));
  if (view.wireframe) args.push('--wireframe');
  execFileSync(glint, args, { stdio: ['ignore', 'ignore', 'inherit'] });
  return { image: readPng(readFileSync(output)), file: output };
}

// How the canvas differs from an image of the frame's size: 0, or the
// count and the first pixel that differs, with both images kept in
// build/web-test-failures. At a device scale every frame pixel is a
// scale x scale block of the screenshot.
export async function canvasMismatches(page, expected, what, scale = 1) {
  const shotBytes = Buffer.from(await (await page.$('#client')).screenshot({ type: 'png' }));
  const shot = readPng(shotBytes);
  assert.equal(shot.width, scale * expected.image.width, `canvas width (${shot.width} x ${shot.height})`);
  assert.equal(shot.height, scale * expected.image.height, `canvas height (${shot.width} x ${shot.height})`);
  let count = 0;
  let first = '';
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const got = rgbAt(shot, x, y);
      const want = rgbAt(expected.image, Math.floor(x / scale), Math.floor(y / scale));
      if (got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2]) {
        if (count++ === 0) first = ` first at (${x}, ${y}): ${got} instead of ${want}`;
      }
    }
  }
  if (count === 0) return 0;
  const name = what.replace(/[^A-Za-z0-9]+/g, '-');
  mkdirSync(failures, { recursive: true });
  writeFileSync(join(failures, `${name}.canvas.png`), shotBytes);
  if (expected.file) copyFileSync(expected.file, join(failures, `${name}.expected.png`));
  return `${count} pixels differ;${first} (images in ${failures})`;
}

export async function expectFrame(page, scratch, object, view, what, scale = 1) {
  assert.equal(
    await canvasMismatches(page, referenceFrame(scratch, object, view), what, scale),
    0,
    `${what}: ${JSON.stringify(view)}`,
  );
}
