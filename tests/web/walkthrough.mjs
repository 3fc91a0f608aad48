// The person's walk-through of tests/scenarios/walkthrough.txt replayed in
// the browser edition: the menus by the pointer, the real file chooser,
// puppeteer's keyboard and mouse, the dialogs found by role and name. The
// steps and the views expected are the file's, shared with the Qt and the
// Windows drivers (tests/e2e/walkthrough.cpp reads the same grammar).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const CLIENT = { width: 600, height: 400 };
const KEYS = new Set(['Left', 'Right', 'Up', 'Down', 'Space', 'V', 'W', 'Escape']);
// The scenario's key names as the browser's key values.
const BROWSER_KEYS = {
  Left: 'ArrowLeft',
  Right: 'ArrowRight',
  Up: 'ArrowUp',
  Down: 'ArrowDown',
  Space: 'Space',
  V: 'v',
  W: 'w',
  Escape: 'Escape',
};
const OPTION_ITEMS = { 'left-right': 'Left/Right Step...', 'up-down': 'Up/Down Step...', zoom: 'Zoom In/Out Step...' };

const whole = (word) => (/^[+-]?[0-9]+$/.test(word) ? Number(word) : NaN);
const point = (words, at) => {
  const p = { x: whole(words[at]), y: whole(words[at + 1]) };
  return Number.isNaN(p.x) || Number.isNaN(p.y) ? null : p;
};
const oneOf = (word, ...choices) => choices.includes(word);

// One line's step, or a string saying what is wrong with it.
function parseStep(line, w) {
  const [verb] = w;
  const n = w.length;
  const rest = line.trim().slice(verb.length).trim();
  if (verb === 'title') {
    if (n === 3 && w[1] === 'object') return { verb: 'object-title', name: w[2] };
    return n < 2 ? 'title needs the title or `object NAME`' : { verb, text: rest };
  }
  if (verb === 'blank' && n === 1) return { verb };
  if (verb === 'open' && n === 2) return w[1] === 'cancel' ? { verb: 'open-cancel' } : { verb, name: w[1] };
  if (verb === 'reopen' && n === 1) return { verb };
  if (verb === 'key' || verb === 'hold') {
    if (n < 2 || !KEYS.has(w[1])) return 'unknown key (Left Right Up Down Space V W Escape)';
    const count = n === 3 && /^x[0-9]+$/.test(w[2]) ? Number(w[2].slice(1)) : n === 2 && verb === 'key' ? 1 : 0;
    return count > 0 ? { verb, name: w[1], count } : `${verb} NAME needs a count xN`;
  }
  if ((verb === 'drag' || verb === 'drag-out') && n === 6 && w[3] === 'to' && point(w, 1) && point(w, 4)) {
    return { verb, from: point(w, 1), to: point(w, 4) };
  }
  if ((verb === 'click' || verb === 'move') && n === 3 && point(w, 1)) return { verb, to: point(w, 1) };
  if (verb === 'menubar' && n === 2 && oneOf(w[1], 'F10', 'Alt')) return { verb, name: w[1] };
  if (verb === 'about' && n === 2 && oneOf(w[1], 'enter', 'close')) return { verb, name: w[1] };
  if (verb === 'options' && n === 2 && w[1] in OPTION_ITEMS) return { verb, name: w[1] };
  if (verb === 'field' && n === 3 && oneOf(w[1], 'shows', 'type')) return { verb: `field-${w[1]}`, text: w[2] };
  if (verb === 'dialog' && n === 2 && oneOf(w[1], 'ok', 'enter', 'cancel', 'esc', 'close')) return { verb, name: w[1] };
  if (verb === 'refused' && n === 1) return { verb };
  if (verb === 'view') {
    const [yaw, pitch, distance] = [whole(w[2]), whole(w[4]), whole(w[6])];
    if (
      n === 8 &&
      w[1] === 'yaw' &&
      w[3] === 'pitch' &&
      w[5] === 'distance' &&
      ![yaw, pitch, distance].some(Number.isNaN) &&
      oneOf(w[7], 'solid', 'wireframe')
    ) {
      return { verb, view: { yaw, pitch, distance, wireframe: w[7] === 'wireframe' } };
    }
    return 'view needs `yaw Y pitch P distance D solid|wireframe`';
  }
  if (verb === 'exit' && n === 2 && oneOf(w[1], 'menu', 'close')) return { verb, name: w[1] };
  if (verb === 'output' && n >= 2) return { verb, text: rest };
  if (verb === 'wheel' && (n === 2 || (n === 5 && w[2] === 'at' && point(w, 3))) && whole(w[1])) {
    return { verb, count: whole(w[1]), to: n === 5 ? point(w, 3) : { x: CLIENT.width / 2, y: CLIENT.height / 2 } };
  }
  return `not a step: ${line}`;
}

// The steps of the scenario file, each with its line number; throws naming
// the line when one is not a step, before anything runs.
export function readWalkthrough(path) {
  return readWalkthroughText(readFileSync(path, 'utf8'), path);
}

// The same for a scenario's text; `name` stands for the file in messages.
export function readWalkthroughText(text, name) {
  const steps = [];
  text.split('\n').forEach((line, index) => {
    const words = line
      .trim()
      .split(/\s+/)
      .filter((word) => word !== '');
    if (words.length === 0 || words[0].startsWith('#')) return;
    const step = parseStep(line, words);
    if (typeof step === 'string') throw new Error(`${name}:${index + 1}: ${step}`);
    steps.push({ line: index + 1, ...step });
  });
  return steps;
}

// Replays the steps in the page. `edition` lends what the browser tests
// already have: menu(page, popup, item), modal(page, role, name),
// button(page, scope, name), waitGone(page, role, name), settle(page),
// canvasPoint(page, x, y) (a client pixel in page coordinates),
// expectFrame(page, view, what), endLine(page), objectPath(name) (the file
// the chooser is given), objectTitle(name), ended(status).
export async function replayWalkthrough(page, steps, edition) {
  const printed = [];
  page.on('console', (message) => printed.push(message.text()));
  const state = { object: null, file: null, dialog: null };
  for (let i = 0; i < steps.length; ++i) {
    const step = steps[i];
    const where = `walkthrough.txt:${step.line}`;
    try {
      await play(page, step, steps[i + 1], state, edition, printed, where);
    } catch (error) {
      error.message = `${where}: ${error.message}`;
      throw error;
    }
  }
}

async function throughChooser(page, edition, answer) {
  const [chooser] = await Promise.all([
    page.waitForFileChooser({ timeout: 10000 }),
    edition.menu(page, 'File', 'Open PLG...'),
  ]);
  await answer(chooser);
  await edition.settle(page);
}

async function play(page, step, next, state, edition, printed, where) {
  const at = ({ x, y }) => edition.canvasPoint(page, x, y);
  const focused = () => page.evaluate(() => document.activeElement.textContent);
  const scroll = () => page.evaluate(() => [window.scrollX, window.scrollY]);
  switch (step.verb) {
    case 'title':
      await page
        .waitForFunction((title) => document.title === title, { timeout: 10000 }, step.text)
        .catch(async () => assert.equal(await page.title(), step.text, 'the title'));
      break;
    case 'object-title': {
      const expected = edition.objectTitle(step.name);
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
      state.object = step.name;
      state.file = edition.objectPath(step.name);
      await throughChooser(page, edition, (chooser) => chooser.accept([state.file]));
      break;
    case 'open-cancel':
      await throughChooser(page, edition, (chooser) => chooser.cancel());
      break;
    case 'reopen':
      // A browser's chooser offers no previous name: the same file again.
      assert.ok(state.file, 'nothing was opened before');
      await throughChooser(page, edition, (chooser) => chooser.accept([state.file]));
      break;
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
      // One wheel event a notch; away from the user scrolls up (negative).
      await page.mouse.move(...(await at(step.to)));
      for (let k = 0; k < Math.abs(step.count); ++k) await page.mouse.wheel({ deltaY: step.count > 0 ? -100 : 100 });
      await edition.settle(page);
      break;
    case 'menubar':
      await page.keyboard.press(step.name);
      assert.equal(await focused(), 'File', `${step.name} did not reach the menu bar`);
      await page.keyboard.press('Escape');
      break;
    case 'about': {
      await page.keyboard.down('Alt');
      await page.keyboard.press('h');
      await page.keyboard.up('Alt');
      await page.keyboard.press('a');
      const about = await edition.modal(page, 'dialog', 'Information');
      const ok = await edition.button(page, about, 'Nice one!');
      if (step.name === 'enter') {
        assert.equal(
          await page.evaluate(() => document.activeElement.textContent),
          await ok.evaluate((e) => e.textContent),
          "the About box's button has the focus",
        );
        await page.keyboard.press('Enter');
      } else {
        await (await edition.button(page, about, 'Close')).click();
      }
      await edition.waitGone(page, 'dialog', 'Information');
      await edition.settle(page);
      break;
    }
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
    case 'view':
      await edition.settle(page);
      await edition.expectFrame(page, { object: edition.objectPath(state.object), ...step.view }, where);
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
      assert.ok(printed.includes(step.text), `"${step.text}" not among the printed lines: ${JSON.stringify(printed)}`);
      break;
    default:
      throw new Error(`no replay for ${step.verb}`);
  }
}
