// The browser page around the viewer, in Debian's chromium: what it opens
// from its address and offers, the wheel and a pinch, the pointer's
// buttons, the modal dialogs' focus, its fit on narrow and scaled screens,
// and the lines it writes under the canvas. Frames are compared with
// `glint render` as in web_test.mjs.
//
//   GLINT_SHARED_NUMBERS   the generator of the page's shared numbers, built
//                          for this machine (default: the release build's)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { serveFolder } from '../../platform/web/serve.mjs';
import {
  TITLE_PREFIX,
  WAIT,
  address,
  canvasMismatches,
  canvasPoint,
  dropFile,
  dropFiles,
  endLine,
  endPageSession,
  expectFrame,
  menu,
  modal,
  openThroughChooser,
  openViewer,
  settle,
  source,
  startPageSession,
  waitForTitle,
  waitForViewer,
  waitGone,
  webFolder,
} from './viewer_page.mjs';

const torus = join(source, 'tests/e2e/data/torus.plg');
const samples = join(source, 'assets/objects');
const OPEN_FAILED = "I can't open the file - Share locking maybe?.";
// torus.plg has extent 400: distance 600, zoom step 5.
const TORUS_VIEW = { yaw: 0, pitch: 60, distance: 600 };

let browser;
let server;
let requests = []; // the paths the page asked the server for
let scratch;

before(async () => {
  ({ browser, server, scratch } = await startPageSession('page', (path) => {
    requests.push(path);
    return false;
  }));
});

after(() => endPageSession({ browser, server, scratch }));

async function openTorus(url = address(server)) {
  const page = await openViewer(browser, url);
  await waitForViewer(page);
  await openThroughChooser(page, torus);
  await waitForTitle(page, `${TITLE_PREFIX}(torus.plg)`);
  return page;
}

async function closeClean(page) {
  assert.deepEqual(page.faults, []);
  await page.close();
}

const noticeOf = (page) => page.$eval('#notice', (element) => (element.hidden ? '' : element.textContent));

describe('the page shares its numbers with the C++ side', () => {
  // The numbers are made from the headers at build time; this catches a
  // stale module, a name the page takes that the headers do not define, and
  // a number written into a page script by hand again.
  test('the module in glintvale.js is what the headers say, and the page keeps no copy', () => {
    const generator = process.env.GLINT_SHARED_NUMBERS || join(source, 'build/release/tests/web/web_shared_numbers');
    const fresh = join(scratch, 'numbers.js');
    execFileSync(generator, [fresh]);
    const numbersOf = (text) => {
      const block = /GV_NUMBERS\s*=\s*Object\.freeze\(\{([^}]*)\}\)/.exec(text);
      assert.ok(block, 'a GV_NUMBERS module');
      return Object.fromEntries([...block[1].matchAll(/(\w+)\s*:\s*(-?\d+)/g)].map((m) => [m[1], Number(m[2])]));
    };
    const headers = numbersOf(readFileSync(fresh, 'utf8'));
    const built = numbersOf(readFileSync(join(webFolder, 'glintvale.js'), 'utf8'));
    assert.deepEqual(built, headers, 'the built page against the headers');

    const scripts = readdirSync(join(source, 'platform/web')).filter((name) => name.endsWith('.js'));
    for (const name of scripts) {
      const text = readFileSync(join(source, 'platform/web', name), 'utf8');
      for (const [, used] of text.matchAll(/GV_NUMBERS\.(\w+)/g)) {
        assert.ok(used in headers, `${name} takes ${used}, which the headers do not define`);
      }
      for (const shared of Object.keys(headers)) {
        assert.doesNotMatch(text, new RegExp(`\\b${shared}\\s*=\\s*-?\\d`), `${name} keeps its own ${shared}`);
      }
    }
  });
});

describe('the page', () => {
  test('shows the button face before any object, as the desktop windows do, and has an icon', async () => {
    const page = await openViewer(browser, address(server));
    await waitForViewer(page);
    const grey = { image: solidImage(600, 400, [240, 240, 240]), file: null };
    assert.equal(await canvasMismatches(page, grey, 'the canvas before any object'), 0);
    // Its icon is in the page itself, and is a picture.
    const icon = await page.$eval('link[rel="icon"]', async (link) => {
      const image = new Image();
      image.src = link.href;
      await image.decode();
      return [link.href.slice(0, 19), image.naturalWidth, image.naturalHeight];
    });
    assert.deepEqual(icon, ['data:image/svg+xml,', 64, 64]);
    await closeClean(page);
  });

  test('opens ?object= from its own folder through the open command, with the viewer first frame', async () => {
    const page = await openViewer(browser, address(server, 'index.html?object=objects/knot.plg'));
    await waitForTitle(page, `${TITLE_PREFIX}(objects/knot.plg)`);
    await expectFrame(page, scratch, join(samples, 'knot.plg'), {}, 'the object of the address');
    // The viewer takes its keys as after File / Open.
    await page.keyboard.press('w');
    await settle(page);
    await expectFrame(page, scratch, join(samples, 'knot.plg'), { wireframe: true }, 'wireframe after ?object=');
    assert.equal(await noticeOf(page), '');
    await closeClean(page);
  });

  // What could reach past the page's folder is never fetched; it opens as
  // a file that is not there, so the viewer answers with its own message
  // and ends as it does for a file it cannot open.
  const refused = [
    ['a parent folder', '../env.map'],
    ['an absolute path', '/env.map'],
    ['another address', 'http://127.0.0.1:1/objects/knot.plg'],
    ['a ".." inside', 'objects/../env.map'],
    ['an escape the server would decode', '%2e%2e/env.map'],
    ['a backslash', 'objects\\knot.plg'],
    ['an empty segment', 'objects//knot.plg'],
    // The address parser drops these, so each would be fetched as "..".
    ['a tab inside a ".."', '.\t./env.map'],
    ['a line feed inside a ".."', '.\n./env.map'],
    ['a carriage return inside a ".."', '.\r./env.map'],
    ['blanks the address parser trims', ' objects/knot.plg'],
    // A colon is a scheme's wherever it stands, though here the address
    // would stay in the folder.
    ['a colon', 'objects/a:knot.plg'],
  ];
  for (const [what, name] of refused) {
    test(`refuses ?object= naming ${what} with the viewer's own message`, async () => {
      requests = [];
      const page = await openViewer(browser, address(server, `index.html?object=${encodeURIComponent(name)}`));
      const box = await modal(page, 'alertdialog', 'Fatal Error!');
      assert.match(await box.evaluate((element) => element.textContent), new RegExp(escapeRegExp(OPEN_FAILED)));
      assert.match(await noticeOf(page), /was not opened: only files in the folder of this page can be opened/);
      const pageFiles = ['/index.html', '/page.css', '/page.js', '/glintvale.js', '/glintvale.wasm', '/env.map'];
      const others = requests.filter((path) => !pageFiles.includes(path));
      assert.deepEqual(others, [], 'fetched beyond the page');
      assert.equal(requests.filter((path) => path === '/env.map').length, 1, 'env.map fetched once');
      await (await box.waitForSelector('aria/OK[role="button"]')).click();
      assert.match(await endLine(page), /exit status 1/);
      assert.match(await page.$eval('#stderr', (element) => element.textContent), /^glintvale: cannot open /);
      await closeClean(page);
    });
  }

  test('a restart with an env.map of the user opens the object of the address again', async () => {
    const noMap = await serveFolder(webFolder, 0, (path) => path === '/env.map');
    try {
      const page = await openViewer(browser, address(noMap, 'index.html?object=objects/cube.plg'));
      await page.waitForSelector('#ended:not([hidden])', WAIT);
      const [chooser] = await Promise.all([page.waitForFileChooser(WAIT), page.click('#own-env')]);
      await chooser.accept([join(webFolder, 'env.map')]);
      await waitForTitle(page, `${TITLE_PREFIX}(objects/cube.plg)`);
      await expectFrame(page, scratch, join(samples, 'cube.plg'), {}, 'the object after a restart');
      await closeClean(page);
    } finally {
      noMap.close();
    }
  });

  test('a missing object of its own folder gives the viewer message and the server answer', async () => {
    const page = await openViewer(browser, address(server, 'index.html?object=objects/none.plg'));
    const box = await modal(page, 'alertdialog', 'Fatal Error!');
    assert.match(await box.evaluate((element) => element.textContent), new RegExp(escapeRegExp(OPEN_FAILED)));
    assert.equal(await noticeOf(page), 'objects/none.plg was not opened: the server answered 404.');
    await closeClean(page);
  });

  test('offers every bundled sample, each opening through ?object=', async () => {
    const page = await openViewer(browser, address(server));
    await waitForViewer(page);
    const links = await page.$$eval('#samples a', (all) => all.map((a) => [a.textContent, a.getAttribute('href')]));
    const bundled = readdirSync(samples)
      .filter((name) => name.endsWith('.plg'))
      .sort();
    assert.deepEqual(
      links,
      bundled.map((name) => [name, `?object=objects/${name}`]),
    );
    await Promise.all([page.waitForNavigation(), page.click('#samples a[href="?object=objects/cube.plg"]')]);
    await waitForTitle(page, `${TITLE_PREFIX}(objects/cube.plg)`);
    await expectFrame(page, scratch, join(samples, 'cube.plg'), {}, 'a sample from the list');
    await closeClean(page);
  });

  test('says in a line under the canvas why a dropped file that is not .plg was not opened', async () => {
    const page = await openViewer(browser, address(server));
    await waitForViewer(page);
    await dropFile(page, 'notes.txt', Buffer.from('not an object'));
    await page.waitForFunction(() => !document.getElementById('notice').hidden, WAIT);
    assert.equal(
      await noticeOf(page),
      'notes.txt was not opened: only .plg files, models and env.map files can be dropped here.',
    );
    assert.equal(await page.title(), 'Glintvale');
    // A .plg dropped next opens, and the line goes.
    await dropFile(page, 'torus.plg', readFileSync(torus));
    await waitForTitle(page, `${TITLE_PREFIX}(torus.plg)`);
    assert.equal(await noticeOf(page), '');
    await closeClean(page);
  });

  // As in the other editions: of several files dropped together the first
  // decides, by the .plg rule in any case, and only it opens.
  test('a drop of several files opens the first when it is a .plg file in any case, and nothing else', async () => {
    const page = await openViewer(browser, address(server));
    await waitForViewer(page);
    const bytes = readFileSync(torus);
    await dropFiles(page, [
      { name: 'notes.txt', bytes: Buffer.from('not an object') },
      { name: 'torus.plg', bytes },
    ]);
    await page.waitForFunction(() => !document.getElementById('notice').hidden, WAIT);
    assert.equal(
      await noticeOf(page),
      'notes.txt was not opened: only .plg files, models and env.map files can be dropped here.',
    );
    assert.equal(await page.title(), 'Glintvale');
    await dropFiles(page, [
      { name: 'TORUS.PLG', bytes },
      { name: 'second.Plg', bytes: Buffer.from('not an object') },
    ]);
    await waitForTitle(page, `${TITLE_PREFIX}(TORUS.PLG)`);
    await expectFrame(page, scratch, torus, TORUS_VIEW, 'the first of the dropped files');
    assert.equal(await noticeOf(page), '');
    await closeClean(page);
  });

  test('opened as a file, says that it must be served and how', async () => {
    const page = await openViewer(browser, pathToFileURL(join(webFolder, 'index.html')).href);
    await page.waitForFunction(() => !document.getElementById('notice').hidden, WAIT);
    assert.match(await noticeOf(page), /must be served.*scripts\/web serve/);
    assert.equal(await page.$eval('#stderr', (element) => element.hidden), true, 'a fault was written');
    await closeClean(page);
  });
});

describe('the wheel and the pointer', () => {
  // One notch toward the screen moves a tenth of the distance nearer, away a
  // ninth farther; parts of a notch add up.
  test('the wheel over the canvas steps the distance by whole notches, keeping the rest', async () => {
    const page = await openTorus();
    const view = { ...TORUS_VIEW };
    await page.mouse.move(...(await canvasPoint(page, 300, 200)));
    const steps = [
      // deltaY in pixels (100 a notch), the distance after it
      [-100, 540],
      [250, 666], // two and a half notches away (600, 666): 60 units wait
      [50, 740], // the other half makes the third
    ];
    for (const [deltaY, distance] of steps) {
      await page.mouse.wheel({ deltaY });
      await settle(page);
      view.distance = distance;
      await expectFrame(page, scratch, torus, view, `the wheel by ${deltaY}`);
    }
    // Outside the client area the wheel is not the viewer's.
    await page.mouse.move(...(await canvasPoint(page, 300, 450)));
    await page.mouse.wheel({ deltaY: -300 });
    await settle(page);
    await expectFrame(page, scratch, torus, view, 'the wheel outside the canvas');
    await closeClean(page);
  });

  // A wheel that counts in lines (Firefox's) turns a notch every three, one
  // in pages a notch a page; the parts of a notch add up as pixels' do.
  test('the wheel in lines and pages: a line is a third of a notch, a page a notch', async () => {
    const page = await openTorus();
    const view = { ...TORUS_VIEW };
    const [x, y] = await canvasPoint(page, 300, 200);
    const wheel = (deltaY, deltaMode) =>
      page.evaluate(
        (event) => {
          document
            .getElementById('client')
            .dispatchEvent(new WheelEvent('wheel', { ...event, bubbles: true, cancelable: true }));
        },
        { deltaY, deltaMode, clientX: x, clientY: y },
      );
    const steps = [
      // deltaY, its mode (1 lines, 2 pages), the distance after it
      [-3, 1, 540], // three lines toward the screen: one notch
      [2, 1, 540], // two lines away: two thirds of a notch wait
      [1, 1, 600], // the third makes the notch
      [1, 2, 666], // a page away: a notch
      [-1, 1, 666], // a line toward the screen: a third waits
      [-2, 1, 600], // and two more make the notch
    ];
    for (const [deltaY, deltaMode, distance] of steps) {
      await wheel(deltaY, deltaMode);
      await settle(page);
      view.distance = distance;
      await expectFrame(page, scratch, torus, view, `the wheel by ${deltaY} in mode ${deltaMode}`);
    }
    await closeClean(page);
  });

  // A second finger ends the first one's drag where that finger was: the
  // view it dragged to stays, and the pointer moved afterwards, no button
  // down, turns nothing.
  test('a pinch ends the drag of the first finger', async () => {
    const page = await openTorus();
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
    const touch = (type, points) =>
      cdp.send('Input.dispatchTouchEvent', {
        type,
        touchPoints: points.map(([x, y], id) => ({ x, y, id })),
      });
    const a = await canvasPoint(page, 300, 200);
    const dragged = await canvasPoint(page, 330, 170);
    const b = await canvasPoint(page, 400, 200);
    await touch('touchStart', [a]);
    await touch('touchMove', [await canvasPoint(page, 315, 185)]);
    await touch('touchMove', [dragged]);
    await settle(page);
    // 30 frame pixels right and up: -10 yaw, +10 pitch.
    const view = { ...TORUS_VIEW, yaw: 350, pitch: 70 };
    await expectFrame(page, scratch, torus, view, "the first finger's drag");
    await touch('touchStart', [dragged, b]);
    await touch('touchEnd', []);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    await page.mouse.move(...(await canvasPoint(page, 200, 300)), { steps: 4 });
    await settle(page);
    await expectFrame(page, scratch, torus, view, 'the pointer after the pinch');
    await closeClean(page);
  });

  test('a pinch acts as the wheel: a touchpad pinch (Ctrl and the wheel) and two fingers on the canvas', async () => {
    const page = await openTorus();
    const view = { ...TORUS_VIEW };
    await page.mouse.move(...(await canvasPoint(page, 300, 200)));
    await page.keyboard.down('Control');
    await page.mouse.wheel({ deltaY: -100 });
    await page.keyboard.up('Control');
    await settle(page);
    view.distance = 540;
    await expectFrame(page, scratch, torus, view, 'a touchpad pinch');
    assert.equal(await page.evaluate(() => window.visualViewport.scale), 1, 'the page was zoomed');

    // Two fingers 80 pixels further apart: two notches toward the screen,
    // and the first finger's touch turned nothing.
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
    const [ax, ay] = await canvasPoint(page, 250, 200);
    const [bx, by] = await canvasPoint(page, 350, 200);
    const touch = (type, points) =>
      cdp.send('Input.dispatchTouchEvent', {
        type,
        touchPoints: points.map(([x, y], id) => ({ x, y, id })),
      });
    await touch('touchStart', [[ax, ay]]);
    await touch('touchStart', [
      [ax, ay],
      [bx, by],
    ]);
    for (let i = 1; i <= 4; ++i) {
      await touch('touchMove', [
        [ax, ay],
        [bx + 20 * i, by],
      ]);
    }
    await touch('touchEnd', []);
    await settle(page);
    view.distance = 438; // 540, 486, 438
    await expectFrame(page, scratch, torus, view, 'a two-finger pinch');
    await closeClean(page);
  });

  // Only the left button drags, as on the desktop.
  for (const button of ['right', 'middle']) {
    test(`a drag with the ${button} button turns nothing`, async () => {
      const page = await openTorus();
      await page.mouse.move(...(await canvasPoint(page, 300, 200)));
      await page.mouse.down({ button });
      await page.mouse.move(...(await canvasPoint(page, 330, 170)), { steps: 3 });
      await page.mouse.up({ button });
      await settle(page);
      await expectFrame(page, scratch, torus, TORUS_VIEW, `a ${button} drag`);
      await closeClean(page);
    });
  }
});

describe('modal dialogs', () => {
  const focusInside = (page, name) =>
    page.evaluate(
      (label) => document.querySelector(`dialog[aria-label="${label}"]`).contains(document.activeElement),
      name,
    );

  test('Tab and Shift+Tab stay inside the Input dialog, and Esc and Enter still answer', async () => {
    const page = await openTorus();
    await menu(page, 'Options', 'Left/Right Step...');
    await modal(page, 'dialog', 'Input');
    for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab']) {
      await page.keyboard.press(key);
      assert.ok(await focusInside(page, 'Input'), 'Tab left the dialog');
    }
    await page.keyboard.down('Shift');
    for (let i = 0; i < 5; ++i) {
      await page.keyboard.press('Tab');
      assert.ok(await focusInside(page, 'Input'), 'Shift+Tab left the dialog');
    }
    await page.keyboard.up('Shift');
    await page.keyboard.press('Escape');
    await waitGone(page, 'dialog', 'Input');

    // The About box answers Enter after a round of Tabs.
    await menu(page, 'Help', 'About...');
    await modal(page, 'dialog', 'Information');
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press('Tab');
      assert.ok(await focusInside(page, 'Information'), 'Tab left the About box');
    }
    await page.keyboard.press('Enter');
    await waitGone(page, 'dialog', 'Information');
    await closeClean(page);
  });
});

describe('narrow and scaled screens', () => {
  // A phone's 390 pixels: the page is laid out at the screen's width (the
  // viewport tag), and the canvas fills it: at a whole number of device
  // pixels per frame pixel where that fills it, else by the nearest device
  // pixel, whichever is larger; smoothly only below one device pixel each.
  const phones = [
    { deviceScaleFactor: 1, smooth: true },
    { deviceScaleFactor: 2, smooth: false },
    { deviceScaleFactor: 3, smooth: false },
  ];
  for (const phone of phones) {
    test(`fills a 390 pixel wide screen at device scale ${phone.deviceScaleFactor}`, async () => {
      const page = await browser.newPage();
      page.faults = [];
      page.on('pageerror', (error) => page.faults.push(error.message));
      await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, ...phone });
      await page.goto(address(server, 'index.html?object=objects/cube.plg'));
      await waitForTitle(page, `${TITLE_PREFIX}(objects/cube.plg)`);
      const layout = await canvasLayout(page);
      assert.equal(layout.pageWidth, 390, 'laid out at the screen width');
      assert.ok(layout.scrollWidth <= 390, `the page scrolls sideways: ${layout.scrollWidth}`);
      assert.ok(layout.x >= 0 && layout.x + layout.width <= 390, `the canvas does not fit: ${JSON.stringify(layout)}`);
      assert.equal(layout.smooth, phone.smooth);
      const ratio = phone.deviceScaleFactor;
      const device = layout.width * ratio;
      if (phone.smooth) {
        assert.ok(device < 600, 'smooth only with fewer device pixels than frame pixels');
      } else {
        // Larger than the whole-pixel size (600 device pixels), within a few
        // device pixels of the room, on the device grid, keeping its shape.
        expectOnDevicePixels(layout, ratio);
        assert.ok(device > 600, `no larger than one device pixel each: ${device}`);
        assert.ok(layout.room * ratio - device < 3 * 9, `does not fill the width: ${device} of ${layout.room * ratio}`);
        assert.ok(Math.abs(device * 2 - layout.height * ratio * 3) < 1e-3, 'the frame keeps its shape');
      }
      await closeClean(page);
    });
  }

  // On a desktop at 1.25 and 1.5 the canvas is one device pixel per frame
  // pixel, and its edges lie exactly on device pixels, so no edge column or
  // row is blended with the border or the menu bar beside it; also after the
  // window is resized and the page zoomed. (Chromium's screenshots of a
  // clip at these scales sample its edges themselves, so the layout is
  // checked.)
  test('the canvas lies on whole device pixels at device scales 1.25 and 1.5, resized and zoomed', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 700, deviceScaleFactor: 1.25 });
    await page.goto(address(server));
    await waitForViewer(page);
    // Resized at one scale, then zoomed as a browser zooms: the scale grows
    // and the page's width in CSS pixels shrinks with it.
    for (const [width, deviceScaleFactor] of [
      [900, 1.25],
      [853, 1.25],
      [711, 1.5],
      [901, 1.5],
      [1081, 1.25],
    ]) {
      await page.setViewport({ width, height: 700, deviceScaleFactor });
      await settle(page);
      await settle(page);
      const layout = await canvasLayout(page);
      assert.equal(layout.ratio, deviceScaleFactor, 'the scale the page sees');
      expectOnDevicePixels(layout, deviceScaleFactor, `${width} at ${deviceScaleFactor}`);
      assert.deepEqual(
        [Math.round(layout.width * deviceScaleFactor), Math.round(layout.height * deviceScaleFactor)],
        [600, 400],
        'one device pixel per frame pixel',
      );
    }
    await page.close();
  });
});

// Where the canvas lies, in CSS pixels of the page, and the room the page
// leaves it.
async function canvasLayout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('client');
    const box = canvas.getBoundingClientRect();
    const frame = document.getElementById('window');
    const margins = 2 * parseFloat(getComputedStyle(document.body).marginLeft);
    return {
      x: box.left + window.scrollX,
      y: box.top + window.scrollY,
      width: box.width,
      height: box.height,
      pageWidth: document.documentElement.clientWidth,
      scrollWidth: document.documentElement.scrollWidth,
      room: document.documentElement.clientWidth - margins - (frame.offsetWidth - frame.clientWidth),
      smooth: canvas.classList.contains('gv-smooth'),
      ratio: window.devicePixelRatio,
    };
  });
}

// Each edge of the canvas exactly on a device pixel.
function expectOnDevicePixels(layout, ratio, where = '') {
  const edges = { left: layout.x, top: layout.y, right: layout.x + layout.width, bottom: layout.y + layout.height };
  for (const [name, value] of Object.entries(edges)) {
    const device = value * ratio;
    assert.ok(Math.abs(device - Math.round(device)) < 1e-4, `${where} ${name} at device ${device}`);
  }
}

function solidImage(width, height, rgb) {
  const pixels = new Uint8Array(width * height * 3);
  for (let i = 0; i < pixels.length; i += 3) pixels.set(rgb, i);
  return { width, height, channels: 3, pixels };
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}
