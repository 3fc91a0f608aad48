// The page side of the browser backend: the window the viewer sees.
//
// This runs inside the module (it is joined to glintvale.js at link time),
// so web_platform.cpp reaches it as GV. It builds the menu bar, dialogs and
// message boxes (the latter two through glintvale_dialogs.js) as HTML from
// what the C++ side hands it (the tables of resources/), draws frames on the page's canvas, and turns keys, pointer
// moves, menu choices, chooser answers and drops into events in one queue,
// which the viewer's loops take one at a time.
//
// Module.page (given by page.js) names the page's elements:
//   canvas, menubar  the client area and the empty menu bar element
//   envMap           the bytes of env.map, null or a promise of either
//   onTitle(text)    the window title changed
//   onPresent()      a frame reached the canvas
//   onNotice(text)   a line to show under the canvas ('' clears it)
//   onConvert(path, { readFile, numbers })  converts the model at path in the
//                    working folder (with the files it names, by readFile)
//                    into PLG text: a promise of { kind: 'done', plg }, of
//                    { kind: 'failed', reason } or of { kind: 'cancelled' }
//   onEnd(status)    the viewer has ended

var GV = (function () {
  'use strict';

  // The numbers shared with the C++ side, made from its headers at build
  // time (glintvale_numbers.js). These, like the dialogs' functions further
  // on, are taken one by one, not destructured: the optimizer of the
  // emscripten we build with drops a destructuring declaration from the
  // module's scripts.
  const EVENT_KEY = GV_NUMBERS.EVENT_KEY,
    EVENT_MOUSE = GV_NUMBERS.EVENT_MOUSE,
    EVENT_COMMAND = GV_NUMBERS.EVENT_COMMAND,
    EVENT_CLOSE = GV_NUMBERS.EVENT_CLOSE,
    EVENT_CHOOSER_DONE = GV_NUMBERS.EVENT_CHOOSER_DONE,
    EVENT_OPEN_FILE = GV_NUMBERS.EVENT_OPEN_FILE,
    EVENT_WHEEL = GV_NUMBERS.EVENT_WHEEL,
    EVENT_CONVERSION_DONE = GV_NUMBERS.EVENT_CONVERSION_DONE;
  const CONVERSION_MADE = GV_NUMBERS.CONVERSION_MADE,
    CONVERSION_CANCELLED = GV_NUMBERS.CONVERSION_CANCELLED,
    CONVERSION_REFUSED = GV_NUMBERS.CONVERSION_REFUSED;
  const MOUSE_MOVE = GV_NUMBERS.MOUSE_MOVE,
    MOUSE_PRESS = GV_NUMBERS.MOUSE_PRESS,
    MOUSE_RELEASE = GV_NUMBERS.MOUSE_RELEASE;
  const KEY_SPACE = GV_NUMBERS.KEY_SPACE,
    KEY_LEFT = GV_NUMBERS.KEY_LEFT,
    KEY_UP = GV_NUMBERS.KEY_UP,
    KEY_RIGHT = GV_NUMBERS.KEY_RIGHT,
    KEY_DOWN = GV_NUMBERS.KEY_DOWN;
  const WIDTH = GV_NUMBERS.FRAME_WIDTH,
    HEIGHT = GV_NUMBERS.FRAME_HEIGHT,
    WHEEL_NOTCH = GV_NUMBERS.WHEEL_NOTCH;
  // Where chosen and dropped files are copied, and the viewer's working
  // directory, where env.map lies.
  const WORK_FOLDER = '/work';

  const page = Module['page'];
  const canvas = page.canvas;
  const context = canvas.getContext('2d', { alpha: false });
  // Until the first frame the client area shows the button face, as the
  // desktop editions' windows do.
  const BUTTON_FACE = '#f0f0f0';
  context.fillStyle = BUTTON_FACE;
  context.fillRect(0, 0, canvas.width, canvas.height);
  const menubar = page.menubar;

  const queue = [];
  let waiter = null;
  let over = false; // ended or disposed: no more events
  let nextToken = 1;
  const modals = new Map(); // token -> { element, ... }; insertion order is stacking order
  let chosenFile = '';
  let image = null;

  // ---- the event queue -------------------------------------------------

  function post(kind, target, wparam, lparam) {
    if (over) return;
    queue.push([kind, target | 0, wparam | 0, lparam | 0]);
    if (waiter !== null) {
      const wake = waiter;
      waiter = null;
      wake();
    }
  }

  function nextEvent(pointer) {
    return new Promise(function (resolve) {
      function take() {
        const event = queue.shift();
        HEAP32.set(event, pointer >> 2);
        resolve();
      }
      if (queue.length > 0) take();
      else waiter = take;
    });
  }

  function modalOpen() {
    return modals.size > 0;
  }

  // ---- text with mnemonics ---------------------------------------------

  // "E&xit" shows "Exit" with the x underlined; "&&" is a literal "&". The
  // accessible name is the text without the marks.
  function labelInto(element, text) {
    element.textContent = '';
    let mnemonic = '';
    let plain = '';
    for (let i = 0; i < text.length; ++i) {
      const c = text[i];
      if (c === '&' && i + 1 < text.length) {
        const next = text[++i];
        if (next !== '&' && mnemonic === '') {
          mnemonic = next.toLowerCase();
          if (plain) element.append(plain);
          plain = '';
          const mark = document.createElement('u');
          mark.textContent = next;
          element.append(mark);
          continue;
        }
        plain += next;
        continue;
      }
      plain += c;
    }
    if (plain) element.append(plain);
    element.dataset.mnemonic = mnemonic;
    return mnemonic;
  }

  // ---- the menu bar ----------------------------------------------------

  const popups = []; // { top, menu, items: [element] }
  let openPopup = -1;

  function addMenuPopup(text) {
    const wrapper = document.createElement('div');
    wrapper.className = 'gv-menu-top';
    const top = document.createElement('button');
    top.type = 'button';
    top.setAttribute('role', 'menuitem');
    top.setAttribute('aria-haspopup', 'menu');
    top.setAttribute('aria-expanded', 'false');
    top.tabIndex = -1;
    labelInto(top, text);
    const menu = document.createElement('div');
    menu.setAttribute('role', 'menu');
    menu.setAttribute('aria-label', top.textContent);
    menu.className = 'gv-menu';
    menu.hidden = true;
    wrapper.append(top, menu);
    menubar.append(wrapper);
    const index = popups.length;
    popups.push({ top: top, menu: menu, items: [] });
    if (index === 0) top.tabIndex = 0;
    top.addEventListener('click', function () {
      if (over || modalOpen()) return;
      if (openPopup === index) closeMenus(true);
      else showPopup(index, false);
    });
    top.addEventListener('pointerenter', function () {
      if (openPopup !== -1 && openPopup !== index) showPopup(index, false);
    });
  }

  function addMenuItem(id, text) {
    const popup = popups[popups.length - 1];
    if (text === null) {
      const line = document.createElement('div');
      line.setAttribute('role', 'separator');
      line.className = 'gv-separator';
      popup.menu.append(line);
      return;
    }
    const item = document.createElement('button');
    item.type = 'button';
    item.setAttribute('role', 'menuitem');
    item.tabIndex = -1;
    labelInto(item, text);
    item.dataset.command = String(id);
    item.addEventListener('click', function () {
      choose(item);
    });
    item.addEventListener('pointerenter', function () {
      item.focus();
    });
    popup.menu.append(item);
    popup.items.push(item);
  }

  function showPopup(index, focusFirst) {
    closeMenus(false);
    const popup = popups[index];
    openPopup = index;
    popup.menu.hidden = false;
    popup.top.setAttribute('aria-expanded', 'true');
    popup.top.classList.add('gv-open');
    if (focusFirst && popup.items.length > 0) popup.items[0].focus();
    else popup.top.focus();
  }

  function closeMenus(backToViewer) {
    for (const popup of popups) {
      popup.menu.hidden = true;
      popup.top.setAttribute('aria-expanded', 'false');
      popup.top.classList.remove('gv-open');
    }
    openPopup = -1;
    if (backToViewer) focusViewer();
  }

  // A menu command arrives on its own event once the menu has closed, as on
  // the desktop, so the command's dialogs do not open over an open menu.
  function choose(item) {
    if (over || modalOpen()) return;
    closeMenus(true);
    post(EVENT_COMMAND, 0, Number(item.dataset.command), 0);
  }

  function focusMenubar() {
    if (popups.length === 0) return;
    closeMenus(false);
    popups[0].top.focus();
  }

  function popupOfElement(element) {
    for (let i = 0; i < popups.length; ++i) {
      if (popups[i].top === element || popups[i].menu.contains(element)) return i;
    }
    return -1;
  }

  function menuKey(event) {
    const target = event.target;
    const index = popupOfElement(target);
    if (index < 0) return;
    const popup = popups[index];
    const onTop = target === popup.top;
    const key = event.key;
    const step = function (delta) {
      return (index + delta + popups.length) % popups.length;
    };
    let handled = true;
    if (key === 'Escape' || key === 'F10' || key === 'Alt') {
      if (!onTop && key === 'Escape') {
        closeMenus(false);
        popup.top.focus();
      } else closeMenus(true);
    } else if (key === 'ArrowLeft' || key === 'ArrowRight') {
      const other = step(key === 'ArrowLeft' ? -1 : 1);
      if (openPopup !== -1 || !onTop) showPopup(other, !onTop);
      else popups[other].top.focus();
    } else if (onTop && (key === 'ArrowDown' || key === 'Enter' || key === ' ')) {
      showPopup(index, true);
    } else if (!onTop && (key === 'ArrowDown' || key === 'ArrowUp')) {
      const items = popup.items;
      const at = items.indexOf(target);
      const next = (at + (key === 'ArrowDown' ? 1 : -1) + items.length) % items.length;
      items[next].focus();
    } else if (!onTop && (key === 'Enter' || key === ' ')) {
      choose(target);
    } else if (key.length === 1 && !event.ctrlKey && !event.metaKey) {
      const letter = key.toLowerCase();
      if (onTop) {
        const other = popups.findIndex(function (p) {
          return p.top.dataset.mnemonic === letter;
        });
        if (other >= 0) showPopup(other, true);
      } else {
        const item = popup.items.find(function (i) {
          return i.dataset.mnemonic === letter;
        });
        if (item) choose(item);
      }
    } else if (key !== 'Tab') {
      handled = false;
    }
    if (handled && key !== 'Tab') event.preventDefault();
  }

  // ---- keys and the pointer ----------------------------------------------

  // The codes the key-down message carries, as the desktop backends give
  // them: letters and digits as their capitals and digits, F1.. from 112, the
  // named keys below, and one code no handler knows for the rest.
  const NAMED_KEYS = {
    ' ': KEY_SPACE,
    ArrowLeft: KEY_LEFT,
    ArrowUp: KEY_UP,
    ArrowRight: KEY_RIGHT,
    ArrowDown: KEY_DOWN,
    Backspace: 8,
    Tab: 9,
    Enter: 13,
    Shift: 16,
    Control: 17,
    Pause: 19,
    CapsLock: 20,
    Escape: 27,
    PageUp: 33,
    PageDown: 34,
    End: 35,
    Home: 36,
    Insert: 45,
    Delete: 46,
  };
  // Keys whose own browser action (scrolling the page) must not happen.
  const VIEWER_KEEPS = new Set([KEY_SPACE, 33, 34, 35, 36, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN]);

  function keyCodeOf(event) {
    const key = event.key;
    if (key.length === 1) {
      const upper = key.toUpperCase();
      if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return upper.charCodeAt(0);
    }
    const f = /^F([0-9]+)$/.exec(key);
    if (f && Number(f[1]) >= 1 && Number(f[1]) <= 24) return 111 + Number(f[1]);
    if (Object.prototype.hasOwnProperty.call(NAMED_KEYS, key)) return NAMED_KEYS[key];
    if (/^Key[A-Z]$/.test(event.code)) return event.code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(event.code)) return event.code.charCodeAt(5);
    return 0xff;
  }

  // Elements of the page around the viewer that take Enter, Space and Tab
  // themselves (the env.map control).
  function isPageControl(element) {
    return (
      element instanceof HTMLElement &&
      element !== canvas &&
      !menubar.contains(element) &&
      (element.tagName === 'BUTTON' || element.tagName === 'INPUT' || element.tagName === 'A')
    );
  }

  let altAlone = false;

  function onKeyDown(event) {
    if (over || modalOpen()) return;
    if (event.key !== 'Alt') altAlone = false;
    if (menubar.contains(event.target)) {
      menuKey(event);
      return;
    }
    if (event.key === 'F10' && !event.altKey) {
      event.preventDefault();
      focusMenubar();
      return;
    }
    if (event.key === 'Alt' || event.key === 'AltGraph') {
      altAlone = !event.repeat || altAlone;
      event.preventDefault();
      return;
    }
    if (event.altKey) {
      // Alt combinations belong to the window: Alt+F4 closes it, Alt+letter
      // opens the menu with that mnemonic.
      event.preventDefault();
      if (event.key === 'F4') {
        post(EVENT_CLOSE, 0, 0, 0);
        return;
      }
      const letter = event.key.length === 1 ? event.key.toLowerCase() : '';
      const index = popups.findIndex(function (p) {
        return letter !== '' && p.top.dataset.mnemonic === letter;
      });
      if (index >= 0) showPopup(index, true);
      return;
    }
    if (isPageControl(event.target) && (event.key === 'Enter' || event.key === ' ' || event.key === 'Tab')) return;
    const code = keyCodeOf(event);
    if (VIEWER_KEEPS.has(code)) event.preventDefault();
    post(EVENT_KEY, 0, code, 0);
  }

  // Alt pressed and released alone moves to the menu bar, as on the desktop.
  function onKeyUp(event) {
    if (over || modalOpen()) return;
    if (event.key === 'Alt' && altAlone) {
      event.preventDefault();
      if (menubar.contains(document.activeElement)) closeMenus(true);
      else focusMenubar();
    }
    altAlone = false;
  }

  // Positions in frame pixels, whatever the canvas's shown size; outside the
  // client area nothing is delivered, even while the pointer is captured.
  function postPointer(action, event) {
    const box = canvas.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    const x = Math.floor(((event.clientX - box.left) * WIDTH) / box.width);
    const y = Math.floor(((event.clientY - box.top) * HEIGHT) / box.height);
    if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return;
    lastPoint = (x & 0xffff) | ((y & 0xffff) << 16);
    post(EVENT_MOUSE, 0, action, lastPoint);
  }

  // Fingers on the canvas by pointer id, with where each one is. One finger
  // drags as the left button does; a second one turns the touch into a
  // pinch, which acts as the wheel until every finger is lifted.
  const touches = new Map();
  let pinch = null; // { distance } while two fingers are down
  let pinched = false; // a pinch happened; the fingers left drag nothing
  let lastPoint = null; // the last position delivered for the drag

  function onPointerDown(event) {
    if (over || modalOpen() || event.button !== 0) return;
    if (openPopup !== -1) closeMenus(false);
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    canvas.focus({ preventScroll: true });
    if (event.pointerType === 'touch') {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (touches.size === 2) {
        beginPinch();
        return;
      }
      if (touches.size > 2 || pinched) return;
    }
    postPointer(MOUSE_PRESS, event);
  }
  function onPointerMove(event) {
    if (over || modalOpen()) return;
    if (event.pointerType === 'touch') {
      if (!touches.has(event.pointerId)) return;
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (pinch !== null) {
        movePinch();
        return;
      }
      if (pinched) return;
    }
    postPointer(MOUSE_MOVE, event);
  }
  function onPointerUp(event) {
    if (over || event.button !== 0) return;
    if (canvas.hasPointerCapture(event.pointerId)) canvas.releasePointerCapture(event.pointerId);
    if (event.pointerType === 'touch') {
      if (!touches.delete(event.pointerId)) return;
      if (touches.size < 2) pinch = null;
      const wasPinched = pinched;
      if (touches.size === 0) pinched = false;
      if (wasPinched) return;
    }
    if (modalOpen()) return;
    postPointer(MOUSE_RELEASE, event);
  }

  function fingerDistance() {
    const fingers = Array.from(touches.values());
    return Math.hypot(fingers[0].x - fingers[1].x, fingers[0].y - fingers[1].y);
  }

  // The drag of the first finger ends where it was, so the view stays as it
  // is when the pinch takes over.
  function beginPinch() {
    if (!pinched && lastPoint !== null) post(EVENT_MOUSE, 0, MOUSE_RELEASE, lastPoint);
    pinched = true;
    pinch = { distance: fingerDistance() };
  }

  // Fingers moving apart (the picture growing) are the wheel turned toward
  // the screen: every PINCH_NOTCH pixels of change is one notch.
  const PINCH_NOTCH = 40;
  function movePinch() {
    const distance = fingerDistance();
    turnWheel(((distance - pinch.distance) * WHEEL_NOTCH) / PINCH_NOTCH);
    pinch.distance = distance;
  }

  // ---- the wheel -----------------------------------------------------------

  // The viewer counts the wheel in the desktop's unit: WHEEL_NOTCH per notch,
  // positive when turned away from the user, whose deltaY is negative. A
  // notch is 100 pixels (what Chromium scrolls for one), 3 lines (Firefox)
  // or a page. Fractions are kept here and the viewer keeps what is short of
  // a notch, so a slow touchpad scroll still moves.
  const WHEEL_UNITS = [WHEEL_NOTCH / 100, WHEEL_NOTCH / 3, WHEEL_NOTCH];
  let wheelRest = 0;

  function turnWheel(units) {
    wheelRest += units;
    const whole = Math.trunc(wheelRest);
    if (whole === 0) return;
    wheelRest -= whole;
    post(EVENT_WHEEL, 0, whole, 0);
  }

  // A touchpad's pinch reaches the page as the wheel with Ctrl held, and is
  // the wheel too; the browser's own zoom of the page does not happen.
  function onWheel(event) {
    if (over || modalOpen()) return;
    event.preventDefault();
    const unit = WHEEL_UNITS[event.deltaMode] || WHEEL_UNITS[0];
    turnWheel(-event.deltaY * unit);
  }

  function onDocumentPointerDown(event) {
    if (openPopup !== -1 && !menubar.contains(event.target)) closeMenus(false);
  }

  function focusViewer() {
    if (over) return;
    if (!modalOpen()) canvas.focus({ preventScroll: true });
  }

  // ---- files -------------------------------------------------------------

  // A browser gives a file's own name, never a path; anything that could
  // still leave the folder is replaced.
  function safeName(name) {
    let safe = String(name).replace(/[/\\\0]/g, '_');
    if (safe === '' || safe === '.' || safe === '..') safe = 'chosen.plg';
    return safe;
  }

  // Copies the file into the working folder; its name is what the open
  // command gets, so the title names the file as the user knows it.
  async function storeFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const name = safeName(file.name);
    FS.writeFile(WORK_FOLDER + '/' + name, bytes);
    return name;
  }

  // Several files chosen or dropped together, all copied; the name of main.
  async function storeFiles(files, main) {
    let name = '';
    for (const file of files) {
      const stored = await storeFile(file);
      if (file === main) name = stored;
    }
    return name;
  }

  function openChooser(accept, several) {
    const token = nextToken++;
    const input = document.createElement('input');
    input.type = 'file';
    // The files a model names come with it; the filter would hide them.
    input.accept = several ? '' : accept;
    input.multiple = several === true;
    input.hidden = true;
    document.body.append(input);
    modals.set(token, { element: input, chooser: true });
    let answered = false;
    const answer = function (chosen) {
      if (answered) return;
      answered = true;
      input.remove();
      modals.delete(token);
      post(EVENT_CHOOSER_DONE, token, chosen ? 1 : 0, 0);
    };
    input.addEventListener('cancel', function () {
      answer(false);
    });
    input.addEventListener('change', function () {
      const files = Array.from(input.files || []);
      if (files.length === 0) {
        answer(false);
        return;
      }
      const file = mainOf(files);
      const tooLarge = modelSizeRefusal(file.name, totalSize(files));
      if (tooLarge !== '') {
        notice(tooLarge);
        answer(false);
        return;
      }
      storeFiles(files, file).then(
        function (name) {
          chosenFile = name;
          answer(true);
        },
        function (error) {
          err('Glintvale: ' + file.name + ': ' + error);
          answer(false);
        },
      );
    });
    // A browser shows its chooser only in answer to the user; without that
    // (a command that did not come from a click or a key) it is a cancel.
    if (navigator.userActivation && !navigator.userActivation.isActive) {
      setTimeout(function () {
        answer(false);
      }, 0);
    } else {
      input.click();
    }
    return token;
  }

  // A model of a format the converter reads, by its name's ending (the
  // endings resources/file_kinds.h lists, shared at build time).
  function isModel(name) {
    const lower = String(name).toLowerCase();
    return GV_MODEL_ENDINGS.some(function (ending) {
      return lower.endsWith('.' + ending) && lower.length > ending.length + 1;
    });
  }

  // Models larger than the page takes are refused before they are read
  // (their files in all, as the page's limit says): the line that says so,
  // or '' for files the page takes.
  const MB = 1024 * 1024;
  function modelSizeRefusal(name, bytes) {
    if (!isModel(name) || bytes <= GV_NUMBERS.PAGE_MODEL_MAX_MB * MB) return '';
    return (
      name +
      ' was not opened: its files are ' +
      (bytes / MB).toFixed(1) +
      ' MB, more than the ' +
      GV_NUMBERS.PAGE_MODEL_MAX_MB +
      ' MB the page reads for one model (glint convert takes larger ones).'
    );
  }

  function totalSize(files) {
    return files.reduce(function (sum, file) {
      return sum + file.size;
    }, 0);
  }

  // Of files chosen or dropped together, the one to open: the first model
  // among them (the others are what it names, an OBJ's .mtl, a glTF's
  // .bin), else the first.
  function mainOf(files) {
    return (
      files.find(function (file) {
        return isModel(file.name);
      }) || files[0]
    );
  }

  // ---- models, converted by the page ---------------------------------------

  // Open Model's conversion, for web_platform.cpp: the page (page.onConvert,
  // which loads the importer the first time) converts the model at path in
  // the working folder; its answer is EVENT_CONVERSION_DONE for the token,
  // with the PLG file's path, or why it was refused, in conversionText().
  let conversionAnswer = '';
  function convertModel(path) {
    const token = nextToken++;
    const done = function (result, text) {
      conversionAnswer = String(text || '');
      post(EVENT_CONVERSION_DONE, token, result, 0);
    };
    if (!page.onConvert) {
      done(CONVERSION_REFUSED, path + ': this page has no model importer.');
      return token;
    }
    const readFile = function (name) {
      try {
        return FS.readFile(WORK_FOLDER + '/' + name);
      } catch (error) {
        return null;
      }
    };
    page.onConvert(path, { readFile: readFile, numbers: GV_NUMBERS }).then(
      function (answer) {
        if (answer.kind === 'done') {
          const made = WORK_FOLDER + '/.converted/' + safeName(path.slice(path.lastIndexOf('/') + 1)) + '.plg';
          FS.mkdirTree(WORK_FOLDER + '/.converted');
          FS.writeFile(made, answer.plg);
          done(CONVERSION_MADE, made);
        } else if (answer.kind === 'failed') {
          done(CONVERSION_REFUSED, answer.reason);
        } else {
          done(CONVERSION_CANCELLED, '');
        }
      },
      function (error) {
        done(CONVERSION_REFUSED, path + ': the importer failed: ' + error);
      },
    );
    return token;
  }

  function conversionText() {
    return conversionAnswer;
  }

  function discardFile(path) {
    try {
      FS.unlink(path);
    } catch (error) {
      // Gone already.
    }
  }

  function chosenName() {
    return chosenFile;
  }

  // A dropped .plg file opens through the open command, as if chosen.
  function onDragOver(event) {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
      event.preventDefault();
      event.dataTransfer.dropEffect = over || modalOpen() ? 'none' : 'copy';
    }
  }
  function onDrop(event) {
    if (!event.dataTransfer || event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    if (over || modalOpen()) return;
    const files = Array.from(event.dataTransfer.files);
    let file = files[0];
    if (/\.plg$/i.test(file.name)) {
      files.length = 1;
    } else {
      // A model opens with the files dropped with it.
      file = mainOf(files);
      if (!isModel(file.name) || !page.onConvert) {
        const kinds = page.onConvert ? '.plg files and models' : '.plg files';
        notice(files[0].name + ' was not opened: only ' + kinds + ' can be dropped here.');
        return;
      }
      const tooLarge = modelSizeRefusal(file.name, totalSize(files));
      if (tooLarge !== '') {
        notice(tooLarge);
        return;
      }
    }
    notice('');
    storeFiles(files, file).then(
      function (name) {
        if (over || modalOpen()) return;
        chosenFile = name;
        post(EVENT_OPEN_FILE, 0, 0, 0);
      },
      function (error) {
        err('Glintvale: ' + file.name + ': ' + error);
      },
    );
  }

  // An object named in the page's address keeps its path below the working
  // folder, so the title names it as the address does.
  function openPath(path, bytes) {
    chosenFile = storePath(path, bytes);
    post(EVENT_OPEN_FILE, 0, 0, 0);
  }

  // A file of the address stored under its path (a model's companion); the
  // name it has in the working folder.
  function storePath(path, bytes) {
    const segments = String(path).split('/').map(safeName);
    const name = segments.join('/');
    if (segments.length > 1) FS.mkdirTree(WORK_FOLDER + '/' + segments.slice(0, -1).join('/'));
    FS.writeFile(WORK_FOLDER + '/' + name, bytes);
    return name;
  }

  // An object the page could not or would not fetch opens as a file that is
  // not there, so the viewer answers with its own message. The name is kept
  // in a folder that never exists, so it cannot meet a real file.
  function openMissing(name) {
    chosenFile = 'unavailable/' + safeName(name);
    post(EVENT_OPEN_FILE, 0, 0, 0);
  }

  // One line under the canvas for what the page did not do and why.
  function notice(text) {
    if (page.onNotice) page.onNotice(text);
  }

  // ---- the canvas and the title -------------------------------------------

  function present(pointer) {
    if (image === null || image.data.buffer !== HEAPU8.buffer) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
    }
    context.putImageData(image, 0, 0);
    if (page.onPresent) page.onPresent();
  }

  function setTitle(text) {
    document.title = text;
    if (page.onTitle) page.onTitle(text);
  }

  // ---- dialogs and message boxes (glintvale_dialogs.js) ---------------------

  const dialogs = makeDialogs({
    post: post,
    modals: modals,
    canvas: canvas,
    labelInto: labelInto,
    closeMenus: closeMenus,
    newToken: function () {
      return nextToken++;
    },
  });
  const showBox = dialogs.showBox,
    beginDialog = dialogs.beginDialog,
    addControl = dialogs.addControl,
    showDialog = dialogs.showDialog,
    setItemText = dialogs.setItemText,
    getItemText = dialogs.getItemText,
    closeModal = dialogs.closeModal;

  // ---- start and end -------------------------------------------------------

  function removeEverything() {
    for (const modal of modals.values()) {
      if (modal.element.open) modal.element.close();
      modal.element.remove();
    }
    modals.clear();
    closeMenus(false);
    for (const l of listeners) l.target.removeEventListener(l.type, l.handler, l.capture === true);
  }

  // The viewer has ended: nothing more reaches it; its menu goes inert.
  function end(status) {
    if (over) return;
    over = true;
    queue.length = 0;
    waiter = null;
    removeEverything();
    for (const popup of popups) popup.top.disabled = true;
    if (page.onEnd) page.onEnd(status);
  }

  // The page replaces this instance with a new one (another env.map).
  function dispose() {
    over = true;
    queue.length = 0;
    waiter = null;
    removeEverything();
    menubar.textContent = '';
  }

  // Every listener of this instance, in one table so that removing them
  // when the viewer ends cannot miss one that was added.
  const listeners = [
    { target: document, type: 'keydown', handler: onKeyDown },
    { target: document, type: 'keyup', handler: onKeyUp },
    { target: document, type: 'pointerdown', handler: onDocumentPointerDown, capture: true },
    { target: document, type: 'dragover', handler: onDragOver },
    { target: document, type: 'drop', handler: onDrop },
    { target: canvas, type: 'pointerdown', handler: onPointerDown },
    { target: canvas, type: 'pointermove', handler: onPointerMove },
    { target: canvas, type: 'pointerup', handler: onPointerUp },
    { target: canvas, type: 'pointercancel', handler: onPointerUp },
    { target: canvas, type: 'wheel', handler: onWheel },
  ];
  for (const l of listeners) l.target.addEventListener(l.type, l.handler, l.capture === true);

  return {
    post: post,
    nextEvent: nextEvent,
    addMenuPopup: addMenuPopup,
    addMenuItem: addMenuItem,
    setTitle: setTitle,
    present: present,
    showBox: showBox,
    beginDialog: beginDialog,
    addControl: addControl,
    showDialog: showDialog,
    closeModal: closeModal,
    setItemText: setItemText,
    getItemText: getItemText,
    openChooser: openChooser,
    chosenName: chosenName,
    focusViewer: focusViewer,
    openPath: openPath,
    openMissing: openMissing,
    storePath: storePath,
    modelSizeRefusal: modelSizeRefusal,
    isModel: isModel,
    convertModel: convertModel,
    conversionText: conversionText,
    discardFile: discardFile,
    end: end,
    dispose: dispose,
    WORK_FOLDER: WORK_FOLDER,
  };
})();

// The runtime ends the process through quit on every exit (File / Exit, a
// fatal box dismissed, a bad env.map); the page learns the status here.
Module['quit'] = function (status, toThrow) {
  if (!toThrow || toThrow.name !== 'ExitStatus') err('Glintvale stopped: ' + toThrow);
  GV.end(status);
  throw toThrow;
};

// The runtime becomes ready, and the page starts the viewer, only once
// env.map is in the working folder (or known to be missing). The page's
// fetch of it runs while the module itself loads.
Module['preRun'] = [].concat(Module['preRun'] || [], [
  function () {
    FS.mkdirTree(GV.WORK_FOLDER);
    FS.chdir(GV.WORK_FOLDER);
    addRunDependency('env.map');
    Promise.resolve(Module['page'].envMap)
      .then(function (map) {
        if (map) FS.writeFile(GV.WORK_FOLDER + '/env.map', map);
      })
      .finally(function () {
        removeRunDependency('env.map');
      });
  },
]);
Module['glintvale'] = GV;
