// The page side of the browser backend: the window the viewer sees.
//
// This runs inside the module (it is joined to glintvale.js at link time,
// after the parts it puts together), so web_platform.cpp reaches it as GV.
// It keeps the one event queue the viewer's loops take their events from,
// draws frames on the page's canvas and keeps the title; its parts build
// the rest from what the C++ side hands them (the tables of resources/) and
// post what the user does:
//   glintvale_menu.js     the menu bar
//   glintvale_input.js    keys, the pointer, the wheel and touch
//   glintvale_files.js    the chooser, drops, ?object= and env.map
//   glintvale_dialogs.js  dialogs and message boxes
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
  // time (glintvale_numbers.js). These, like the parts' functions further
  // on, are taken one by one, not destructured: the optimizer of the
  // emscripten we build with drops a destructuring declaration from the
  // module's scripts.
  const WIDTH = GV_NUMBERS.FRAME_WIDTH,
    HEIGHT = GV_NUMBERS.FRAME_HEIGHT;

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
  let up = false; // the viewer has made its window
  let over = false; // ended or disposed: no more events
  let nextToken = 1;
  const modals = new Map(); // token -> { element, ... }; insertion order is stacking order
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

  function isOver() {
    return over;
  }

  function windowUp() {
    return up;
  }

  function modalOpen() {
    return modals.size > 0;
  }

  function newToken() {
    return nextToken++;
  }

  function focusViewer() {
    if (over) return;
    if (!modalOpen()) canvas.focus({ preventScroll: true });
  }

  // One line under the canvas for what the page did not do and why.
  function notice(text) {
    if (page.onNotice) page.onNotice(text);
  }

  // ---- the parts -----------------------------------------------------------

  const files = makeFiles({
    page: page,
    post: post,
    modals: modals,
    isOver: isOver,
    modalOpen: modalOpen,
    newToken: newToken,
    windowUp: windowUp,
    notice: notice,
  });
  const menus = makeMenuBar({
    post: post,
    isOver: isOver,
    modalOpen: modalOpen,
    menubar: menubar,
    focusViewer: focusViewer,
  });
  const input = makeInput({
    post: post,
    isOver: isOver,
    modalOpen: modalOpen,
    canvas: canvas,
    menubar: menubar,
    menus: menus,
  });
  const dialogs = makeDialogs({
    post: post,
    modals: modals,
    canvas: canvas,
    labelInto: menus.labelInto,
    closeMenus: menus.closeMenus,
    newToken: newToken,
  });

  // ---- the page's own controls ---------------------------------------------

  // File / Open Environment... from the page's "Use your own env.map…", as
  // the menu would post it (ignored while a dialog or box is up). False once
  // the viewer has ended: then only a new start can read a map.
  function openEnvironment() {
    if (over) return false;
    if (up && !modalOpen()) post(EVENT_COMMAND, 0, GV_NUMBERS.CMD_OPEN_ENVIRONMENT, 0);
    return true;
  }

  // ---- the canvas and the title -------------------------------------------

  function present(pointer) {
    if (image === null || image.data.buffer !== HEAPU8.buffer) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
    }
    context.putImageData(image, 0, 0);
    if (page.onPresent) page.onPresent();
  }

  // The viewer titles its window as it makes it.
  function setTitle(text) {
    up = true;
    document.title = text;
    if (page.onTitle) page.onTitle(text);
  }

  // ---- start and end -------------------------------------------------------

  function removeEverything() {
    for (const modal of modals.values()) {
      if (modal.element.open) modal.element.close();
      modal.element.remove();
    }
    modals.clear();
    menus.closeMenus(false);
    for (const l of listeners) l.target.removeEventListener(l.type, l.handler, l.capture === true);
  }

  // The viewer has ended: nothing more reaches it; its menu goes inert.
  function end(status) {
    if (over) return;
    over = true;
    queue.length = 0;
    waiter = null;
    removeEverything();
    menus.disable();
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

  // Every listener of this instance, in one table made of its parts' lists,
  // so that removing them when the viewer ends cannot miss one that was
  // added.
  const listeners = [].concat(menus.listeners, input.listeners, files.listeners);
  for (const l of listeners) l.target.addEventListener(l.type, l.handler, l.capture === true);

  return {
    post: post,
    nextEvent: nextEvent,
    addMenuPopup: menus.addMenuPopup,
    addMenuItem: menus.addMenuItem,
    setTitle: setTitle,
    present: present,
    showBox: dialogs.showBox,
    beginDialog: dialogs.beginDialog,
    addControl: dialogs.addControl,
    showDialog: dialogs.showDialog,
    closeModal: dialogs.closeModal,
    setItemText: dialogs.setItemText,
    getItemText: dialogs.getItemText,
    openChooser: files.openChooser,
    chosenName: files.chosenName,
    focusViewer: focusViewer,
    openPath: files.openPath,
    openMissing: files.openMissing,
    storePath: files.storePath,
    modelSizeRefusal: files.modelSizeRefusal,
    isModel: files.isModel,
    convertModel: files.convertModel,
    conversionText: files.conversionText,
    discardFile: files.discardFile,
    openEnvironment: openEnvironment,
    end: end,
    dispose: dispose,
    WORK_FOLDER: files.WORK_FOLDER,
  };
})();

// The runtime ends the process through quit on every exit (File / Exit, a
// fatal box dismissed, a bad env.map); the page learns the status here.
Module['quit'] = function (status, toThrow) {
  if (!toThrow || toThrow.name !== 'ExitStatus') err('Glintvale stopped: ' + toThrow);
  GV.end(status);
  throw toThrow;
};
Module['glintvale'] = GV;
