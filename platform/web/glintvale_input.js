// The input of the browser backend: keys, the pointer, the wheel and touch,
// turned into the viewer's events as the desktop editions deliver them.
//
// Joined to glintvale.js at link time before glintvale_ui.js, which makes
// the input of its instance with makeInput(shared): shared holds what the
// input needs of the page side (the event queue, whether the viewer has
// ended or a modal is up, the canvas, the menu bar element and its menus).
var makeInput = function (shared) {
  'use strict';

  // Shared with the C++ side, made from its headers (glintvale_numbers.js),
  // taken one by one as glintvale_dialogs.js says why.
  const EVENT_KEY = GV_NUMBERS.EVENT_KEY,
    EVENT_MOUSE = GV_NUMBERS.EVENT_MOUSE,
    EVENT_CLOSE = GV_NUMBERS.EVENT_CLOSE,
    EVENT_WHEEL = GV_NUMBERS.EVENT_WHEEL;
  const MOUSE_MOVE = GV_NUMBERS.MOUSE_MOVE,
    MOUSE_PRESS = GV_NUMBERS.MOUSE_PRESS,
    MOUSE_RELEASE = GV_NUMBERS.MOUSE_RELEASE;
  const KEY_SPACE = GV_NUMBERS.KEY_SPACE,
    KEY_LEFT = GV_NUMBERS.KEY_LEFT,
    KEY_UP = GV_NUMBERS.KEY_UP,
    KEY_RIGHT = GV_NUMBERS.KEY_RIGHT,
    KEY_DOWN = GV_NUMBERS.KEY_DOWN,
    KEY_PAGE_UP = GV_NUMBERS.KEY_PAGE_UP,
    KEY_PAGE_DOWN = GV_NUMBERS.KEY_PAGE_DOWN,
    KEY_END = GV_NUMBERS.KEY_END,
    KEY_HOME = GV_NUMBERS.KEY_HOME,
    KEY_F1 = GV_NUMBERS.KEY_F1,
    KEY_UNKNOWN = GV_NUMBERS.KEY_UNKNOWN;
  const WIDTH = GV_NUMBERS.FRAME_WIDTH,
    HEIGHT = GV_NUMBERS.FRAME_HEIGHT,
    WHEEL_NOTCH = GV_NUMBERS.WHEEL_NOTCH;

  const post = shared.post;
  const isOver = shared.isOver;
  const modalOpen = shared.modalOpen;
  const canvas = shared.canvas;
  const menubar = shared.menubar;
  const menus = shared.menus;

  // ---- keys --------------------------------------------------------------

  // The codes the key-down message carries, as the desktop backends give
  // them: letters and digits as their capitals and digits, F1.. in order,
  // the named keys below, and one code no handler knows for the rest.
  const NAMED_KEYS = {
    ' ': KEY_SPACE,
    ArrowLeft: KEY_LEFT,
    ArrowUp: KEY_UP,
    ArrowRight: KEY_RIGHT,
    ArrowDown: KEY_DOWN,
    Backspace: GV_NUMBERS.KEY_BACKSPACE,
    Tab: GV_NUMBERS.KEY_TAB,
    Enter: GV_NUMBERS.KEY_ENTER,
    Shift: GV_NUMBERS.KEY_SHIFT,
    Control: GV_NUMBERS.KEY_CONTROL,
    Pause: GV_NUMBERS.KEY_PAUSE,
    CapsLock: GV_NUMBERS.KEY_CAPS_LOCK,
    Escape: GV_NUMBERS.KEY_ESCAPE,
    PageUp: KEY_PAGE_UP,
    PageDown: KEY_PAGE_DOWN,
    End: KEY_END,
    Home: KEY_HOME,
    Insert: GV_NUMBERS.KEY_INSERT,
    Delete: GV_NUMBERS.KEY_DELETE,
  };
  // Keys whose own browser action (scrolling the page, the browser's help
  // for F1) must not happen.
  const VIEWER_KEEPS = new Set([
    KEY_F1,
    KEY_SPACE,
    KEY_PAGE_UP,
    KEY_PAGE_DOWN,
    KEY_END,
    KEY_HOME,
    KEY_LEFT,
    KEY_UP,
    KEY_RIGHT,
    KEY_DOWN,
  ]);

  function keyCodeOf(event) {
    const key = event.key;
    if (key.length === 1) {
      const upper = key.toUpperCase();
      if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return upper.charCodeAt(0);
    }
    const f = /^F([0-9]+)$/.exec(key);
    if (f && Number(f[1]) >= 1 && Number(f[1]) <= 24) return KEY_F1 + Number(f[1]) - 1;
    if (Object.prototype.hasOwnProperty.call(NAMED_KEYS, key)) return NAMED_KEYS[key];
    if (/^Key[A-Z]$/.test(event.code)) return event.code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(event.code)) return event.code.charCodeAt(5);
    return KEY_UNKNOWN;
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
    if (isOver() || modalOpen()) return;
    if (event.key !== 'Alt') altAlone = false;
    if (menubar.contains(event.target)) {
      menus.menuKey(event);
      return;
    }
    if (event.key === 'F10' && !event.altKey) {
      event.preventDefault();
      menus.focusMenubar();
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
      menus.openByMnemonic(event.key.length === 1 ? event.key.toLowerCase() : '');
      return;
    }
    if (isPageControl(event.target) && (event.key === 'Enter' || event.key === ' ' || event.key === 'Tab')) return;
    const code = keyCodeOf(event);
    if (VIEWER_KEEPS.has(code)) event.preventDefault();
    post(EVENT_KEY, 0, code, 0);
  }

  // Alt pressed and released alone moves to the menu bar, as on the desktop.
  function onKeyUp(event) {
    if (isOver() || modalOpen()) return;
    if (event.key === 'Alt' && altAlone) {
      event.preventDefault();
      if (menubar.contains(document.activeElement)) menus.closeMenus(true);
      else menus.focusMenubar();
    }
    altAlone = false;
  }

  // ---- the pointer and touch -----------------------------------------------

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
    if (isOver() || modalOpen() || event.button !== 0) return;
    if (menus.isOpen()) menus.closeMenus(false);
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
    if (isOver() || modalOpen()) return;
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
    if (isOver() || event.button !== 0) return;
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
    if (isOver() || modalOpen()) return;
    event.preventDefault();
    const unit = WHEEL_UNITS[event.deltaMode] || WHEEL_UNITS[0];
    turnWheel(-event.deltaY * unit);
  }

  return {
    listeners: [
      { target: document, type: 'keydown', handler: onKeyDown },
      { target: document, type: 'keyup', handler: onKeyUp },
      { target: canvas, type: 'pointerdown', handler: onPointerDown },
      { target: canvas, type: 'pointermove', handler: onPointerMove },
      { target: canvas, type: 'pointerup', handler: onPointerUp },
      { target: canvas, type: 'pointercancel', handler: onPointerUp },
      { target: canvas, type: 'wheel', handler: onWheel },
    ],
  };
};
