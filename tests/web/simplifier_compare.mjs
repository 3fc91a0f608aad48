// What the two builds of meshoptimizer make of models over the viewer's
// store: glint convert simplifies with Debian's library, the browser page
// with the npm package's WebAssembly build. For each model this prints the
// counts each wrote and how many pixels of the first frame differ, one line
// of JSON each (README quotes them). Run by hand after scripts/web:
//
//   node tests/web/simplifier_compare.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveFolder } from '../../platform/web/serve.mjs';
import { launchBrowser } from './browser.mjs';
import { ridgedTorus } from './model_fixtures.mjs';
import { readPng } from './png.mjs';
import { WAIT, address, envMap, glint, menu, recordImporterAnswers, waitForViewer, webFolder } from './viewer_page.mjs';

const MODELS = [
  { name: 'ridges-40k.obj', text: ridgedTorus(200, 100) },
  { name: 'ridges-160k.obj', text: ridgedTorus(400, 200) },
];

function counts(plg) {
  let vertices = 0;
  let triangles = 0;
  const lines = plg.split('\n');
  for (let i = 0; i < lines.length && lines[i] !== '';) {
    const [, v, p] = lines[i].split(' ').map(Number);
    vertices += v;
    triangles += p;
    i += 1 + v + p;
  }
  return { vertices, triangles };
}

function render(plg, png) {
  execFileSync(glint, ['render', plg, '-o', png, '--env', envMap], { stdio: 'ignore' });
  return readPng(readFileSync(png));
}

const scratch = mkdtempSync(join(tmpdir(), 'glintvale-simplifiers-'));
const server = await serveFolder(webFolder, 0);
const browser = await launchBrowser(join(scratch, 'profile'));
try {
  for (const model of MODELS) {
    const path = join(scratch, model.name);
    writeFileSync(path, model.text);
    const desktop = join(scratch, 'desktop.plg');
    execFileSync(glint, ['convert', path, '-o', desktop], { stdio: 'ignore' });

    const page = await browser.newPage();
    await recordImporterAnswers(page);
    await page.goto(address(server));
    await waitForViewer(page);
    const [chooser] = await Promise.all([page.waitForFileChooser(WAIT), menu(page, 'File', 'Open Model...')]);
    await chooser.accept([path]);
    await page.waitForFunction(() => window.modelAnswers.length > 0, { timeout: 300000 });
    const answer = await page.evaluate(() => window.modelAnswers[0]);
    await page.close();
    const browserPlg = join(scratch, 'browser.plg');
    writeFileSync(browserPlg, answer.plg);

    const a = render(desktop, join(scratch, 'desktop.png'));
    const b = render(browserPlg, join(scratch, 'browser.png'));
    // Pixels of either object, those that differ, and those only one of
    // them covers (the outline).
    const background = a.pixels[0];
    let object = 0;
    let differing = 0;
    let outline = 0;
    for (let i = 0; i < a.pixels.length; ++i) {
      const inA = a.pixels[i] !== background;
      const inB = b.pixels[i] !== background;
      if (inA || inB) ++object;
      if (a.pixels[i] !== b.pixels[i]) ++differing;
      if (inA !== inB) ++outline;
    }
    console.log(
      JSON.stringify({
        model: model.name,
        triangles_in: (model.text.match(/^f /gm) || []).length * 2,
        glint_convert: counts(readFileSync(desktop, 'utf8')),
        page: counts(answer.plg),
        same_text: readFileSync(desktop, 'utf8') === answer.plg,
        object_pixels: object,
        differing_pixels: differing,
        outline_pixels: outline,
      }),
    );
  }
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
