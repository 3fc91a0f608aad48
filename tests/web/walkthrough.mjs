// The scenarios of tests/scenarios replayed in the browser edition: the
// menus by the pointer, the real file chooser, puppeteer's keyboard and
// mouse, the dialogs found by role and name. The steps and the views
// expected are the files', shared with the Qt and the Windows drivers;
// tests/web/scenario.mjs reads them.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readKeyTable } from './scenario.mjs';

const CLIENT = { width: 600, height: 400 };
// The scenario's key names as the browser's key values: keys.table's
// browser column.
const BROWSER_KEYS = Object.fromEntries(readKeyTable().map((key) => [key.name, key.browserKey]));
const OPTION_ITEMS = { 'left-right': 'Left/Right Step...', 'up-down': 'Up/Down Step...', zoom: 'Zoom In/Out Step...' };
// The steps that need the viewer's window up (its menu bar built).
const NEED_VIEWER = new Set([
  'blank',
  'open',
  'open-cancel',
  'reopen',
  'drop',
  'key',
  'hold',
  'drag',
  'drag-out',
  'click',
  'move',
  'wheel',
  'menubar',
  'about',
  'help',
  'options',
  'view',
  'exit',
  'environment',
  'sample',
  'test-model',
  'first-view',
  'border',
]);
// The first model also loads the page's importer.
const MODEL_TIMEOUT = { timeout: 60000 };

// Replays the scenario, each `start` in a fresh tab. `edition` lends what
// the browser tests already have: startPage(start) (a fresh tab on the page
// served as the step asks), menu(page, popup, item), modal(page, role,
// name), button(page, scope, name), waitGone(page, role, name),
// settle(page), waitForViewer(page), canvasPoint(page, x, y) (a client
// pixel in page coordinates), dropFiles(page, [{ name, bytes }]),
// expectFrame(page, view, what, scale), endLine(page), objectPath(name) (the
// file of tests/e2e/data the chooser is given), samplePath(name) (the sample
// of assets/objects), modelPath(name) (a model of first_view_models.h),
// glintConvert(model) (the PLG file glint makes of it), objectTitle(name, argument),
// ended(status), readPng, rgbAt.
export async function replayScenario(scenario, edition) {
  const state = { page: null, printed: [], copies: new Map() };
  const played = scenario.steps.filter((step) => step.editions.length === 0 || step.editions.includes('browser'));
  try {
    for (let i = 0; i < played.length; ++i) {
      const step = played[i];
      const where = `${scenario.name}:${step.line}`;
      try {
        if (NEED_VIEWER.has(step.verb) && !state.viewerUp) {
          await edition.waitForViewer(state.page);
          state.viewerUp = true;
        }
        await play(state.page, step, played[i + 1], state, edition, where);
      } catch (error) {
        error.message = `${where}: ${error.message}`;
        throw error;
      }
    }
    if (state.page) assert.deepEqual(state.page.faults, [], "faults of the page's scripts");
  } finally {
    await state.page?.close();
  }
}

// The canvas keeps a border of background (its corner's colour) at least
// `margin` frame pixels wide on every side, with something inside it.
function assertBorder(shot, margin, scale, edition) {
  const background = edition.rgbAt(shot, 0, 0).join();
  let [left, right, top, bottom] = [shot.width, -1, shot.height, -1];
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      if (edition.rgbAt(shot, x, y).join() === background) continue;
      [left, right] = [Math.min(left, x), Math.max(right, x)];
      [top, bottom] = [Math.min(top, y), Math.max(bottom, y)];
    }
  }
  assert.ok(right >= 0, 'nothing shows: the canvas is all background');
  const sides = {
    left: Math.floor(left / scale),
    right: Math.floor((shot.width - 1 - right) / scale),
    top: Math.floor(top / scale),
    bottom: Math.floor((shot.height - 1 - bottom) / scale),
  };
  for (const [side, width] of Object.entries(sides))
    assert.ok(width >= margin, `the ${side} border is ${width} pixels`);
}

async function throughChooser(page, edition, answer, item = 'Open PLG...') {
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), edition.menu(page, 'File', item)]);
  await answer(chooser);
  await edition.settle(page);
}

async function start(step, state, edition) {
  if (state.page) {
    assert.deepEqual(state.page.faults, [], "faults of the page's scripts");
    await state.page.close();
  }
  Object.assign(state, { viewerUp: false, dialog: null, box: null, about: null, printed: [], scale: step.start.scale });
  // The environment the views are drawn with: the page's env.map (or the
  // start's), until an environment step or a dropped env.map replaces it.
  state.env =
    step.start.envMap === '' || step.start.envMap === 'none' ? undefined : edition.objectPath(step.start.envMap);
  state.argument = step.start.hasFile ? step.start.arguments[0] : '';
  state.object = state.argument.startsWith('objects/') ? state.argument.slice('objects/'.length) : null;
  state.file = state.object && edition.objectPath(state.object);
  state.page = await edition.startPage(step.start);
  state.page.on('console', (message) => state.printed.push(message.text()));
}

// A message's @PATH as the page names the file: by its path in the address
// when it came from there, else by its name (a chosen or dropped file).
const wholePaths = (text, state) =>
  text.replace(/@([^\s:]+)/g, (_, path) => (path === state.argument ? path : path.split('/').pop()));

// The bytes of objects/NAME: a copy the scenario made, or the data file.
const objectFile = (state, edition, name) => state.copies.get(name) ?? edition.objectPath(name);

async function play(page, step, next, state, edition, where) {
  const at = ({ x, y }) => edition.canvasPoint(page, x, y);
  const focused = () => page.evaluate(() => document.activeElement.textContent);
  const scroll = () => page.evaluate(() => [window.scrollX, window.scrollY]);
  const textOf = (selector) => page.$eval(selector, (element) => element.textContent);
  switch (step.verb) {
    case 'start':
      await start(step, state, edition);
      break;
    case 'title':
    case 'object-title': {
      const expected = step.verb === 'title' ? step.text : edition.objectTitle(step.name, state.argument);
      await page
        .waitForFunction((title) => document.title === title, { timeout: 10000 }, expected)
        .catch(async () => assert.equal(await page.title(), expected, 'the title'));
      break;
    }
    case 'blank': {
      const shot = edition.readPng(Buffer.from(await (await page.$('#client')).screenshot({ type: 'png' })));
      const colours = new Set();
      for (let y = 0; y < shot.height; ++y) {
        for (let x = 0; x < shot.width; ++x) colours.add(edition.rgbAt(shot, x, y).join());
      }
      assert.equal(colours.size, 1, 'the canvas is not one colour');
      break;
    }
    case 'open':
    case 'sample':
      state.object = step.name;
      state.argument = '';
      state.file = step.verb === 'open' ? edition.objectPath(step.name) : edition.samplePath(step.name);
      await throughChooser(page, edition, (chooser) => chooser.accept([state.file]));
      break;
    case 'test-model': {
      // Done when the title names it: the page converts it first.
      const model = edition.modelPath(step.name);
      state.object = step.name;
      state.argument = '';
      state.file = edition.glintConvert(model);
      await throughChooser(page, edition, (chooser) => chooser.accept([model]), 'Open Model...');
      const title = edition.objectTitle(step.name, '');
      await page
        .waitForFunction((wanted) => document.title === wanted, MODEL_TIMEOUT, title)
        .catch(async () => assert.equal(await page.title(), title, 'the title after the model'));
      await edition.settle(page);
      break;
    }
    case 'first-view':
      // glint render without a view draws the first one.
      await edition.settle(page);
      await edition.expectFrame(page, { object: state.file, env: state.env }, where, state.scale);
      break;
    case 'border':
      assertBorder(
        edition.readPng(Buffer.from(await (await page.$('#client')).screenshot({ type: 'png' }))),
        step.count,
        state.scale,
        edition,
      );
      break;
    case 'open-cancel':
      await throughChooser(page, edition, (chooser) => chooser.cancel());
      break;
    case 'reopen':
      // A browser's chooser offers no previous name: the same file again.
      assert.ok(state.file, 'nothing was opened before');
      await throughChooser(page, edition, (chooser) => chooser.accept([state.file]));
      break;
    case 'copy':
      state.copies.set(step.text, edition.objectPath(step.name));
      break;
    case 'drop': {
      const files = step.files.map((name) => ({ name, bytes: readFileSync(objectFile(state, edition, name)) }));
      await edition.dropFiles(page, files, await at(step.to));
      await edition.settle(page);
      if (step.name === 'opens' && step.files[0].endsWith('.map')) {
        state.env = objectFile(state, edition, step.files[0]);
      } else if (step.name === 'opens') {
        [state.object] = step.files;
        state.argument = '';
        state.file = objectFile(state, edition, step.files[0]);
      }
      break;
    }
    case 'key':
      for (let k = 0; k < step.count; ++k) await page.keyboard.press(BROWSER_KEYS[step.name]);
      await edition.settle(page);
      // The viewer keeps the keys that would scroll the page.
      assert.deepEqual(await scroll(), [0, 0], 'the keys scrolled the page');
      break;
    case 'hold':
      // Auto-repeat: key-downs without releases, the last one released.
      for (let k = 0; k < step.count; ++k) await page.keyboard.down(BROWSER_KEYS[step.name]);
      await page.keyboard.up(BROWSER_KEYS[step.name]);
      await edition.settle(page);
      break;
    case 'drag': {
      const half = { x: (step.from.x + step.to.x) / 2, y: (step.from.y + step.to.y) / 2 };
      await page.mouse.move(...(await at(step.from)));
      await page.mouse.down();
      await page.mouse.move(...(await at(half)));
      await page.mouse.move(...(await at(step.to)));
      await page.mouse.up();
      await edition.settle(page);
      break;
    }
    case 'drag-out':
      // With the pointer captured, the moves and the release outside the
      // canvas are not delivered.
      await page.mouse.move(...(await at(step.from)));
      await page.mouse.down();
      await page.mouse.move(...(await at(step.to)));
      await page.mouse.move(...(await at({ x: CLIENT.width + 60, y: step.to.y })));
      await page.mouse.up();
      await page.mouse.move(...(await at(step.to)));
      await edition.settle(page);
      break;
    case 'click':
      await page.mouse.move(...(await at(step.to)));
      await page.mouse.down();
      await page.mouse.up();
      await edition.settle(page);
      break;
    case 'move':
      await page.mouse.move(...(await at(step.to)));
      await edition.settle(page);
      break;
    case 'wheel':
      // One wheel event a notch of 100 pixels; away from the user scrolls
      // up (negative). The browser's emulated device scale divides what
      // puppeteer sends by the scale, so it sends that much more.
      await page.mouse.move(...(await at(step.to)));
      for (let k = 0; k < Math.abs(step.count); ++k) {
        await page.mouse.wheel({ deltaY: (step.count > 0 ? -100 : 100) * state.scale });
      }
      await edition.settle(page);
      break;
    case 'menubar':
      await page.keyboard.press(step.name);
      assert.equal(await focused(), 'File', `${step.name} did not reach the menu bar`);
      await page.keyboard.press('Escape');
      break;
    case 'about': {
      if (!state.about) {
        await page.keyboard.down('Alt');
        await page.keyboard.press('h');
        await page.keyboard.up('Alt');
        await page.keyboard.press('a');
        state.about = await edition.modal(page, 'dialog', 'Information');
      }
      if (step.name === 'open') break;
      const ok = await edition.button(page, state.about, 'Nice one!');
      if (step.name === 'enter') {
        assert.equal(await focused(), await ok.evaluate((e) => e.textContent), "the About box's button has the focus");
        await page.keyboard.press('Enter');
      } else {
        await (await edition.button(page, state.about, 'Close')).click();
      }
      await edition.waitGone(page, 'dialog', 'Information');
      state.about = null;
      await edition.settle(page);
      break;
    }
    case 'help':
      // Help / Keys... by its letter, as a person at the keyboard picks it;
      // the box it opens is the next step's to find.
      await page.keyboard.down('Alt');
      await page.keyboard.press('h');
      await page.keyboard.up('Alt');
      await page.keyboard.press('k');
      break;
    case 'options': {
      const item = OPTION_ITEMS[step.name];
      await edition.menu(page, 'Options', item);
      state.dialog = await edition.modal(page, 'dialog', 'Input');
      // The focus in the number field, its whole text selected; the prompt
      // is no tab stop.
      const [number, prompt] = await state.dialog.$$('input');
      const field = await number.evaluate((e) => ({
        focused: document.activeElement === e,
        selected: e.selectionStart === 0 && e.selectionEnd === e.value.length && e.value.length > 0,
      }));
      assert.deepEqual(field, { focused: true, selected: true }, 'the number field, its text selected');
      assert.equal(await prompt.evaluate((e) => e.tabIndex), -1, 'the prompt is a tab stop');
      assert.ok((await prompt.evaluate((e) => e.value)).includes(item.replace('...', '')), 'the prompt');
      state.fieldSelected = true;
      break;
    }
    case 'field-shows': {
      const number = (await state.dialog.$$('input'))[0];
      assert.equal(await number.evaluate((e) => e.value), step.text, 'the number field');
      break;
    }
    case 'field-type': {
      // Typed at once after the dialog opened, the number replaces the
      // selected text; later the field's text is selected by hand.
      if (!state.fieldSelected) await (await state.dialog.$$('input'))[0].click({ count: 3 });
      state.fieldSelected = false;
      await page.keyboard.type(step.text);
      break;
    }
    case 'dialog': {
      assert.ok(state.dialog, 'no Input dialog is open');
      if (step.name === 'ok') await (await edition.button(page, state.dialog, 'OK')).click();
      else if (step.name === 'enter') await page.keyboard.press('Enter');
      else if (step.name === 'cancel') await (await edition.button(page, state.dialog, 'Cancel')).click();
      else if (step.name === 'esc') await page.keyboard.press('Escape');
      else await (await edition.button(page, state.dialog, 'Close')).click();
      if (next?.verb === 'refused') break;
      await edition.waitGone(page, 'dialog', 'Input');
      state.dialog = null;
      break;
    }
    case 'refused': {
      const refusal = await edition.modal(page, 'alertdialog', 'Error in input');
      assert.match(await refusal.evaluate((e) => e.textContent), /Please re-enter \.\.\./);
      await (await edition.button(page, refusal, 'OK')).click();
      await edition.waitGone(page, 'alertdialog', 'Error in input');
      state.dialog = await edition.modal(page, 'dialog', 'Input');
      break;
    }
    case 'box':
      if (step.name === 'ok') {
        assert.ok(state.box, 'no box is showing');
        await (await edition.button(page, state.box.handle, 'OK')).click();
        await edition.waitGone(page, 'alertdialog', state.box.title);
        state.box = null;
      } else {
        state.box = { title: step.text, handle: await edition.modal(page, 'alertdialog', step.text) };
      }
      break;
    case 'running':
      assert.equal(await page.$('#ended:not([hidden])'), null, 'the viewer has ended');
      break;
    case 'no-window':
    case 'no-windows':
      // The viewer's window is its menu bar and canvas; the bar is built
      // with the window.
      assert.equal(await page.$('#menubar [role="menuitem"]'), null, "the viewer's window appeared");
      break;
    case 'ended':
      assert.equal(await edition.endLine(page), edition.ended(step.count));
      break;
    case 'view':
      await edition.settle(page);
      await edition.expectFrame(page, { object: state.file, env: state.env, ...step.view }, where, state.scale);
      break;
    case 'environment': {
      const file = edition.objectPath(step.name);
      await throughChooser(page, edition, (chooser) => chooser.accept([file]), 'Open Environment...');
      if (step.text !== 'refused') state.env = file;
      break;
    }
    case 'mark':
      break;
    case 'exit':
      // The page's window has no close box: Alt+F4 is its close request.
      if (step.name === 'menu') await edition.menu(page, 'File', 'Exit');
      else {
        await page.keyboard.down('Alt');
        await page.keyboard.press('F4');
        await page.keyboard.up('Alt');
      }
      assert.equal(await edition.endLine(page), edition.ended(0));
      break;
    case 'output':
    case 'output-once': {
      const count = state.printed.filter((line) => line === step.text).length;
      assert.ok(count > 0, `"${step.text}" not among the printed lines: ${JSON.stringify(state.printed)}`);
      if (step.verb === 'output-once') assert.equal(count, 1, `"${step.text}" printed ${count} times`);
      break;
    }
    case 'stdout':
      if (step.name === 'empty') assert.deepEqual(state.printed, [], 'printed lines');
      else assert.ok(state.printed[0]?.startsWith(step.text), `printed lines: ${JSON.stringify(state.printed)}`);
      break;
    case 'stderr': {
      const errors = await textOf('#stderr');
      const text = wholePaths(step.text, state);
      if (step.name === 'has') assert.ok(errors.includes(text), `the error lines: ${errors}`);
      else if (step.name === 'starts') assert.ok(errors.startsWith(text), `the error lines: ${errors}`);
      else if (step.name === 'one-line') assert.equal(errors.indexOf('\n'), errors.length - 1, `one line: ${errors}`);
      else assert.equal(errors, '', 'the error lines');
      break;
    }
    case 'notice':
      await page
        .waitForFunction(
          (text) => document.getElementById('notice').textContent === text,
          { timeout: 10000 },
          step.text,
        )
        .catch(async () => assert.equal(await textOf('#notice'), step.text, 'the notice'));
      break;
    default:
      throw new Error(`no replay for ${step.verb}: the scenario must leave it to the editions that play it`);
  }
}
