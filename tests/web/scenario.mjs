// The scenario files of tests/scenarios read into steps for the browser's
// driver (tests/web/walkthrough.mjs). The grammar is
// tests/scenarios/README.md; tests/support/scenario.cpp reads it for the
// other editions, and its test runs this file with node over every scenario
// and compares the two readers' steps line by line:
//
//   node tests/web/scenario.mjs FILE...   each step of each file as
//                                         describeStep writes it; status 1
//                                         and the message for a file that
//                                         is not a scenario
//   node tests/web/scenario.mjs --refuse FILE...
//                                         the message refusing each file
import { readFileSync, readdirSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const scenarioFolder = resolve(dirname(fileURLToPath(import.meta.url)), '../scenarios');
export const EDITIONS = ['qt', 'windows', 'browser'];

// The client area's centre in frame pixels, where a wheel or a drop goes by
// default.
const CENTRE = { x: 300, y: 200 };
const VIEW_WORDS = ['yaw', 'pitch', 'distance', 'solid', 'wireframe'];

const whole = (word) => (word !== undefined && /^[+-]?[0-9]{1,7}$/.test(word) ? Number(word) : NaN);
const change = (word) => (/^[+-]/.test(word ?? '') ? whole(word) : NaN);
const point = (words, at) => {
  const p = { x: whole(words[at]), y: whole(words[at + 1]) };
  return Number.isNaN(p.x) || Number.isNaN(p.y) ? null : p;
};
const oneOf = (word, ...choices) => choices.includes(word);
const isMarkName = (word) => /^[A-Za-z][A-Za-z0-9-]*$/.test(word) && !VIEW_WORDS.includes(word);
const splitWords = (line) =>
  line
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '');
// The text after the first `count` words, as written (inner spaces kept).
const restAfter = (line, count) =>
  line.trim().split(/[ \t]+/).length > count
    ? line
        .trim()
        .replace(new RegExp(`^(\\S+[ \\t]+){${count}}`), '')
        .replace(/[ \t\r]+$/, '')
    : '';

// The key table (tests/scenarios/keys.table): [{ name, xKeysym, browserKey }].
export function readKeyTable(path = join(scenarioFolder, 'keys.table')) {
  const keys = [];
  readFileSync(path, 'utf8')
    .split('\n')
    .forEach((line, index) => {
      const words = splitWords(line);
      if (words.length === 0 || words[0].startsWith('#')) return;
      const again = keys.some((key) => key.name === words[0]);
      if (words.length !== 3 || again) {
        const problem = again ? `the key ${words[0]} is in the table twice` : 'a key needs NAME X-KEYSYM BROWSER-KEY';
        throw new Error(`${basename(path)}:${index + 1}: ${problem}`);
      }
      keys.push({ name: words[0], xKeysym: words[1], browserKey: words[2] });
    });
  return keys;
}

function step(verb, fields = {}) {
  return {
    verb,
    name: '',
    text: '',
    files: [],
    count: 1,
    from: { x: 0, y: 0 },
    to: { x: 0, y: 0 },
    view: { yaw: 0, pitch: 0, distance: 0, wireframe: false },
    start: { envMap: '', colours: 0, scale: 1, hasFile: false, arguments: [] },
    ...fields,
  };
}

function parseStart(w) {
  const start = step('start').start;
  const named = new Set();
  const usage = 'start takes [env.map NAME|none] [colours N] [scale N] [file PATH | arguments WORD...]';
  for (let i = 1; i < w.length; ++i) {
    const [option, value] = [w[i], w[i + 1]];
    const number = whole(value);
    if (option === 'env.map' && value !== undefined && !named.has(option)) start.envMap = value;
    else if (option === 'colours' && !named.has(option) && number >= 2) start.colours = number;
    else if (option === 'scale' && !named.has(option) && number >= 1 && number <= 4) start.scale = number;
    else if (option === 'file' && i + 2 === w.length)
      return step('start', { start: { ...start, hasFile: true, arguments: [value] } });
    else if (option === 'arguments' && value !== undefined) {
      // '' stands for an empty argument.
      start.arguments = w.slice(i + 1).map((word) => (word === "''" ? '' : word));
      return step('start', { start });
    } else return usage;
    named.add(option);
    ++i;
  }
  return step('start', { start });
}

function parseView(w, state) {
  const n = w.length;
  const [yaw, pitch, distance] = [whole(w[2]), whole(w[4]), whole(w[6])];
  if (
    n === 8 &&
    w[1] === 'yaw' &&
    w[3] === 'pitch' &&
    w[5] === 'distance' &&
    ![yaw, pitch, distance].some(Number.isNaN) &&
    oneOf(w[7], 'solid', 'wireframe')
  ) {
    return step('view', { view: { yaw, pitch, distance, wireframe: w[7] === 'wireframe' } });
  }
  const usage =
    'view needs `yaw Y pitch P distance D solid|wireframe` or `MARK [yaw ±N] [pitch ±N] [distance ±N] ' +
    '[solid|wireframe]`';
  if (n < 2 || !isMarkName(w[1])) return usage;
  if (!state.marks.has(w[1])) return `no mark named ${w[1]} before this view`;
  const view = { ...state.marks.get(w[1]) };
  let at = 2;
  for (const field of ['yaw', 'pitch', 'distance']) {
    if (w[at] !== field) continue;
    const by = change(w[at + 1]);
    if (Number.isNaN(by)) return `${usage} (a change has its sign: +2, -5)`;
    view[field] += by;
    at += 2;
  }
  if (oneOf(w[at], 'solid', 'wireframe')) view.wireframe = w[at++] === 'wireframe';
  return at === n ? step('view', { view }) : usage;
}

function parseDrop(w) {
  const usage = 'drop needs `NAME... [at X Y] opens|ignored`';
  let end = w.length - 1;
  if (w.length < 3 || !oneOf(w[end], 'opens', 'ignored')) return usage;
  let to = CENTRE;
  if (end >= 4 && w[end - 3] === 'at') {
    to = point(w, end - 2);
    if (!to) return usage;
    end -= 3;
  }
  const files = w.slice(1, end);
  return files.length === 0 || files.includes('at') ? usage : step('drop', { name: w[w.length - 1], files, to });
}

// One line's step (its edition prefix taken off), or a string saying what
// is wrong with it.
function parseStep(line, w, keys, state) {
  const [verb] = w;
  const n = w.length;
  const rest = (words) => restAfter(line, words);
  if (verb === 'start') return parseStart(w);
  if (verb === 'title') {
    if (n === 3 && w[1] === 'object') return step('object-title', { name: w[2] });
    return n < 2 ? 'title needs the title or `object NAME`' : step('title', { text: rest(1) });
  }
  if (verb === 'blank' && n === 1) return step(verb);
  if (verb === 'corner' && n === 2 && /^[0-9A-Fa-f]{6}$/.test(w[1])) return step(verb, { text: w[1] });
  if (verb === 'open' && n === 2)
    return w[1] === 'cancel' ? step('open-cancel', { name: w[1] }) : step(verb, { name: w[1] });
  if (verb === 'reopen' && n === 1) return step(verb);
  if (verb === 'copy' && n === 4 && w[2] === 'as') return step(verb, { name: w[1], text: w[3] });
  if (verb === 'drop') return parseDrop(w);
  if (verb === 'key' || verb === 'hold') {
    if (n < 2 || !keys.some((key) => key.name === w[1]))
      return `unknown key (${keys.map((key) => key.name).join(' ')})`;
    const count = n === 3 && /^x[0-9]{1,7}$/.test(w[2]) ? Number(w[2].slice(1)) : n === 2 && verb === 'key' ? 1 : 0;
    return count > 0
      ? step(verb, { name: w[1], count })
      : `${verb} NAME needs a count xN${verb === 'key' ? ' or none' : ''}`;
  }
  if ((verb === 'drag' || verb === 'drag-out') && n === 6 && w[3] === 'to' && point(w, 1) && point(w, 4)) {
    return step(verb, { from: point(w, 1), to: point(w, 4) });
  }
  if ((verb === 'click' || verb === 'move') && n === 3 && point(w, 1)) return step(verb, { to: point(w, 1) });
  if (verb === 'wheel' && (n === 2 || (n === 5 && w[2] === 'at' && point(w, 3))) && whole(w[1])) {
    return step(verb, { count: whole(w[1]), to: n === 5 ? point(w, 3) : CENTRE });
  }
  if (verb === 'menubar' && n === 2 && oneOf(w[1], 'F10', 'Alt')) return step(verb, { name: w[1] });
  if (verb === 'about' && n === 2 && oneOf(w[1], 'open', 'enter', 'close')) return step(verb, { name: w[1] });
  if (verb === 'help' && n === 2 && w[1] === 'keys') return step(verb, { name: w[1] });
  if (verb === 'options' && n === 2 && oneOf(w[1], 'left-right', 'up-down', 'zoom')) return step(verb, { name: w[1] });
  if (verb === 'field' && n === 3 && oneOf(w[1], 'shows', 'type')) return step(`field-${w[1]}`, { text: w[2] });
  if (verb === 'dialog' && n === 2 && oneOf(w[1], 'ok', 'enter', 'cancel', 'esc', 'close'))
    return step(verb, { name: w[1] });
  if (verb === 'refused' && n === 1) return step(verb);
  if (verb === 'box' && n === 2 && w[1] === 'ok') return step(verb, { name: 'ok' });
  if (verb === 'box' && n >= 2) return step(verb, { text: rest(1) });
  if (verb === 'running' && n === 1) return step(verb);
  if ((verb === 'no-window' || verb === 'no-windows') && n === 1) return step(verb);
  if (verb === 'ended' && n === 2 && whole(w[1]) >= 0 && whole(w[1]) <= 255) return step(verb, { count: whole(w[1]) });
  if (verb === 'view') return parseView(w, state);
  if (verb === 'mark' && n === 2 && isMarkName(w[1])) {
    if (!state.afterView) return 'a mark follows the `view` whose view it names';
    if (state.marks.has(w[1])) return `the mark ${w[1]} is named already`;
    state.marks.set(w[1], state.lastView);
    return step(verb, { name: w[1] });
  }
  if (verb === 'exit' && n === 2 && oneOf(w[1], 'menu', 'close')) return step(verb, { name: w[1] });
  if (verb === 'environment' && (n === 2 || (n === 3 && w[2] === 'refused')))
    return step(verb, { name: w[1], text: n === 3 ? w[2] : '' });
  if (verb === 'model' && n === 2) return step(verb, { name: w[1] });
  if (verb === 'output' && n >= 3 && w[1] === 'once') return step('output-once', { text: rest(2) });
  if (verb === 'output' && n >= 2) return step(verb, { text: rest(1) });
  if (verb === 'stdout' && n === 2 && w[1] === 'empty') return step(verb, { name: 'empty' });
  if (verb === 'stdout' && n >= 3 && w[1] === 'starts') return step(verb, { name: 'starts', text: rest(2) });
  if (verb === 'stderr' && n >= 3 && oneOf(w[1], 'has', 'starts')) return step(verb, { name: w[1], text: rest(2) });
  if (verb === 'stderr' && n === 2 && oneOf(w[1], 'one-line', 'clean', 'empty')) return step(verb, { name: w[1] });
  if (verb === 'notice' && n >= 2) return step(verb, { text: rest(1) });
  if ((verb === 'sample' || verb === 'test-model') && n === 2) return step(verb, { name: w[1] });
  if (verb === 'first-view' && n === 1) return step(verb);
  // A border as wide as the frame's height or more could never hold.
  if (verb === 'border' && n === 2 && whole(w[1]) >= 1 && whole(w[1]) < 200) return step(verb, { count: whole(w[1]) });
  return `not a step: ${line}`;
}

// One line: a step (pushed), an `except` (recorded), or nothing; a string
// when it is none of them.
function readLine(line, number, keys, state, scenario) {
  let words = splitWords(line);
  if (words.length === 0 || words[0].startsWith('#')) return null;
  if (words[0] === 'except') {
    if (words.length < 3 || !EDITIONS.includes(words[1])) return 'except needs an edition and the reason';
    scenario.exceptions.push({ edition: words[1], reason: restAfter(line, 2) });
    return null;
  }
  // A leading "qt,windows:" names the editions that play the step.
  const editions = [];
  if (words[0].endsWith(':')) {
    for (const edition of words[0].slice(0, -1).split(',')) {
      if (!EDITIONS.includes(edition) || editions.includes(edition))
        return `not an edition: ${edition} (qt, windows, browser)`;
      editions.push(edition);
    }
    if (words.length < 2) return 'a step after the editions, as `qt,windows: STEP`';
    line = restAfter(line, 1);
    words = words.slice(1);
  }
  if (!state.started && words[0] !== 'start') return 'a scenario begins with `start`, from a fresh viewer';
  const parsed = parseStep(line, words, keys, state);
  if (typeof parsed === 'string') return parsed;
  state.started = true;
  state.afterView = parsed.verb === 'view';
  if (state.afterView) state.lastView = parsed.view;
  scenario.steps.push({ line: number, editions, ...parsed });
  return null;
}

// A scenario's steps (each with its line number) and exceptions; throws
// naming the line when one is not a step, before anything runs.
export function readScenario(path, keys = readKeyTable()) {
  return readScenarioText(readFileSync(path, 'utf8'), basename(path), keys);
}

// The same for a scenario's text; `name` stands for the file in messages.
export function readScenarioText(text, name, keys = readKeyTable()) {
  const scenario = { name, steps: [], exceptions: [] };
  const state = { started: false, afterView: false, lastView: null, marks: new Map() };
  text.split('\n').forEach((line, index) => {
    const problem = readLine(line, index + 1, keys, state, scenario);
    if (problem !== null) throw new Error(`${name}:${index + 1}: ${problem}`);
  });
  if (!state.started) throw new Error(`${name}: no steps; a scenario begins with \`start\``);
  return scenario;
}

// Every scenario file of tests/scenarios (the .txt files but not_steps.txt).
export const scenarioFiles = () =>
  readdirSync(scenarioFolder)
    .filter((name) => name.endsWith('.txt') && name !== 'not_steps.txt')
    .sort();

export const playsStep = (step, edition) => step.editions.length === 0 || step.editions.includes(edition);
export const exceptionFor = (scenario, edition) =>
  scenario.exceptions.find((exception) => exception.edition === edition)?.reason ?? '';

// A step as one line, as tests/support/scenario.cpp's describe_step writes it.
export function describeStep(s) {
  const p = ({ x, y }) => `${x},${y}`;
  const { view: v, start } = s;
  return (
    `${s.line} ${s.verb} editions=${s.editions.join(',')} name=${s.name} text=${s.text} files=${s.files.join(',')} ` +
    `count=${s.count} from=${p(s.from)} to=${p(s.to)} view=${v.yaw},${v.pitch},${v.distance},` +
    `${v.wireframe ? 'wireframe' : 'solid'} start=${start.envMap};${start.colours};${start.scale};` +
    `${start.hasFile ? 'file' : ''};${start.arguments.join('|')}`
  );
}

// As a program: the steps of each file, or with --refuse, for each file the
// message that refuses it (a line "accepted NAME" when none does).
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const keys = readKeyTable();
  const refuse = process.argv[2] === '--refuse';
  for (const path of process.argv.slice(refuse ? 3 : 2)) {
    try {
      const { steps } = readScenario(path, keys);
      if (refuse) console.log(`accepted ${basename(path)}`);
      else for (const s of steps) console.log(describeStep(s));
    } catch (error) {
      console.log(error.message);
      if (!refuse) process.exitCode = 1;
    }
  }
}
