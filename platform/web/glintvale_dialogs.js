// The dialogs and message boxes of the browser backend, as HTML <dialog>s.
//
// Joined to glintvale.js at link time before glintvale_ui.js, which makes
// one set of them for its instance with makeDialogs(shared): shared holds
// what the dialogs need of the page side (the event queue, the open modals,
// the canvas they are placed over, the mnemonic labels, the menus that a
// dialog closes), so this file keeps no state of its own.
var makeDialogs = function (shared) {
  'use strict';

  // Shared with the C++ side, made from its headers (glintvale_numbers.js).
  // These and what shared holds are taken one by one, not destructured: the
  // optimizer of the emscripten we build with drops a destructuring
  // declaration from the module's scripts.
  const EVENT_CONTROL = GV_NUMBERS.EVENT_CONTROL,
    EVENT_BOX_DONE = GV_NUMBERS.EVENT_BOX_DONE,
    CONTROL_BUTTON = GV_NUMBERS.CONTROL_BUTTON,
    CONTROL_EDIT = GV_NUMBERS.CONTROL_EDIT,
    CONTROL_GROUP_BOX = GV_NUMBERS.CONTROL_GROUP_BOX;
  const STYLE_TAB_STOP = GV_NUMBERS.STYLE_TAB_STOP,
    STYLE_DEFAULT_BUTTON = GV_NUMBERS.STYLE_DEFAULT_BUTTON,
    STYLE_BORDER = GV_NUMBERS.STYLE_BORDER,
    STYLE_READ_ONLY = GV_NUMBERS.STYLE_READ_ONLY,
    STYLE_CENTRED = GV_NUMBERS.STYLE_CENTRED;
  const ID_OK = GV_NUMBERS.ID_OK,
    ID_CANCEL = GV_NUMBERS.ID_CANCEL;

  const post = shared.post;
  const modals = shared.modals;
  const canvas = shared.canvas;
  const labelInto = shared.labelInto;
  const closeMenus = shared.closeMenus;

  // Dialog base units of a font, as the dialog manager computes them: the
  // average width of the 52 letters, rounded, and the line height.
  function dialogUnits(fontName, points) {
    const font = points + 'pt "' + fontName + '", sans-serif';
    const measure = new OffscreenCanvas(1, 1).getContext('2d');
    measure.font = font;
    const metrics = measure.measureText('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz');
    const letters = Math.round(metrics.width);
    const height = Math.round(metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) || points * 2;
    const baseX = Math.max(1, Math.floor((Math.floor(letters / 26) + 1) / 2));
    const baseY = Math.max(1, height);
    return {
      font: font,
      x: function (units) {
        return Math.floor((units * baseX + 2) / 4);
      },
      y: function (units) {
        return Math.floor((units * baseY + 4) / 8);
      },
    };
  }

  // The frame of a dialog or box: a title bar with the caption and a close
  // box, and the client area below it.
  function makeFrame(role, caption, onClose) {
    const element = document.createElement('dialog');
    element.className = 'gv-dialog';
    element.setAttribute('role', role);
    element.setAttribute('aria-label', caption);
    const bar = document.createElement('div');
    bar.className = 'gv-caption';
    const title = document.createElement('span');
    title.textContent = caption;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'gv-close';
    close.tabIndex = -1;
    close.setAttribute('aria-label', 'Close');
    close.textContent = '\u00d7';
    close.addEventListener('click', onClose);
    bar.append(title, close);
    const client = document.createElement('div');
    client.className = 'gv-client';
    element.append(bar, client);
    // Esc is the close box; the browser's own closing never happens.
    element.addEventListener('cancel', function (event) {
      event.preventDefault();
    });
    return { element: element, client: client };
  }

  // Tab and Shift+Tab go round the modal's own tab stops and never leave it
  // for the page or the browser's own controls, so Esc and Enter keep
  // reaching it, as in a desktop dialog.
  function cycleTab(root, event) {
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return false;
    event.preventDefault();
    const stops = Array.from(root.querySelectorAll('button, input')).filter(function (e) {
      return e.tabIndex >= 0 && !e.disabled;
    });
    if (stops.length === 0) return true;
    const step = event.shiftKey ? -1 : 1;
    const at = stops.indexOf(document.activeElement);
    const next = at < 0 ? (step > 0 ? 0 : stops.length - 1) : (at + step + stops.length) % stops.length;
    stops[next].focus();
    return true;
  }

  function placeOverCanvas(element, left, top) {
    const box = canvas.getBoundingClientRect();
    element.style.margin = '0';
    element.style.left = Math.round(box.left + left) + 'px';
    element.style.top = Math.round(box.top + top) + 'px';
  }

  function showBox(text, caption, stop) {
    const token = shared.newToken();
    const done = function () {
      post(EVENT_BOX_DONE, token, 0, 0);
    };
    const frame = makeFrame('alertdialog', caption, done);
    frame.element.classList.add('gv-box');
    const body = document.createElement('div');
    body.className = 'gv-box-body';
    if (stop) {
      const icon = document.createElement('span');
      icon.className = 'gv-stop';
      icon.setAttribute('aria-hidden', 'true');
      icon.textContent = '\u00d7';
      body.append(icon);
    }
    const message = document.createElement('p');
    message.className = 'gv-box-text';
    message.id = 'gv-box-text-' + token;
    message.textContent = text;
    body.append(message);
    frame.element.setAttribute('aria-describedby', message.id);
    const buttons = document.createElement('div');
    buttons.className = 'gv-box-buttons';
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    ok.addEventListener('click', done);
    buttons.append(ok);
    frame.client.append(body, buttons);
    // Enter, Esc and the close box all dismiss a box with one button.
    frame.element.addEventListener('keydown', function (event) {
      if (cycleTab(frame.element, event)) return;
      if (
        event.key === 'Escape' ||
        (event.key === 'Enter' && event.target !== ok) ||
        (event.key === 'F4' && event.altKey)
      ) {
        event.preventDefault();
        done();
      }
    });
    document.body.append(frame.element);
    modals.set(token, { element: frame.element });
    frame.element.showModal();
    ok.focus();
    return token;
  }

  function beginDialog(caption, fontName, points, x, y, width, height, overMainWindow) {
    const token = shared.newToken();
    const units = dialogUnits(fontName, points);
    const frame = makeFrame('dialog', caption, function () {
      post(EVENT_CONTROL, token, ID_CANCEL, 0);
    });
    frame.client.style.width = units.x(width) + 'px';
    frame.client.style.height = units.y(height) + 'px';
    frame.client.style.font = units.font;
    const dialog = {
      element: frame.element,
      client: frame.client,
      units: units,
      controls: [],
      defaultId: ID_OK,
      left: units.x(x),
      top: units.y(y),
      overMainWindow: overMainWindow,
    };
    frame.element.addEventListener('keydown', function (event) {
      dialogKey(token, dialog, event);
    });
    modals.set(token, dialog);
    return token;
  }

  function addControl(token, id, kind, text, style, x, y, width, height) {
    const dialog = modals.get(token);
    if (!dialog) return;
    let element;
    if (kind === CONTROL_BUTTON) {
      element = document.createElement('button');
      element.type = 'button';
      labelInto(element, text);
      if (style & STYLE_DEFAULT_BUTTON) {
        element.classList.add('gv-default');
        dialog.defaultId = id;
      }
      element.addEventListener('click', function () {
        post(EVENT_CONTROL, token, id, 0);
      });
    } else if (kind === CONTROL_EDIT) {
      element = document.createElement('input');
      element.type = 'text';
      element.value = text;
      element.spellcheck = false;
      element.autocomplete = 'off';
      if (!(style & STYLE_BORDER)) element.classList.add('gv-borderless');
      if (style & STYLE_READ_ONLY) element.readOnly = true;
    } else if (kind === CONTROL_GROUP_BOX) {
      element = document.createElement('fieldset');
      element.className = 'gv-group';
      const legend = document.createElement('legend');
      legend.textContent = text;
      legend.hidden = text === '';
      element.append(legend);
    } else {
      element = document.createElement('div');
      element.className = 'gv-static';
      element.textContent = text;
      if (style & STYLE_CENTRED) element.classList.add('gv-centred');
    }
    const focusable = kind === CONTROL_BUTTON || kind === CONTROL_EDIT;
    // Tab visits the tab stops in template order; other fields take the
    // focus only from a click.
    if (focusable) element.tabIndex = style & STYLE_TAB_STOP ? 0 : -1;
    element.classList.add('gv-control');
    element.style.left = dialog.units.x(x) + 'px';
    element.style.top = dialog.units.y(y) + 'px';
    element.style.width = dialog.units.x(width) + 'px';
    element.style.height = dialog.units.y(height) + 'px';
    // A group box frames the controls; it must not cover them.
    if (kind === CONTROL_GROUP_BOX) dialog.client.prepend(element);
    else dialog.client.append(element);
    dialog.controls.push({ id: id, kind: kind, style: style, element: element });
  }

  function showDialog(token, focusFirst) {
    const dialog = modals.get(token);
    if (!dialog) return;
    closeMenus(false);
    document.body.append(dialog.element);
    if (dialog.overMainWindow) placeOverCanvas(dialog.element, dialog.left, dialog.top);
    dialog.element.showModal();
    if (focusFirst) {
      const first = dialog.controls.find(function (c) {
        return (c.kind === CONTROL_BUTTON || c.kind === CONTROL_EDIT) && c.style & STYLE_TAB_STOP;
      });
      if (first) {
        first.element.focus();
        // An edit field's text selected, as a Tab into it selects it and as
        // the desktop's dialogs give their first field.
        if (first.kind === CONTROL_EDIT) first.element.select();
      }
    }
  }

  function dialogKey(token, dialog, event) {
    if (cycleTab(dialog.client, event)) return;
    const plain = !event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey;
    const target = event.target;
    if (plain && event.key === 'Enter') {
      // A focused push button takes Enter itself; elsewhere Enter is the
      // default button.
      if (target instanceof HTMLButtonElement && dialog.client.contains(target)) return;
      event.preventDefault();
      post(EVENT_CONTROL, token, dialog.defaultId, 0);
      return;
    }
    if ((plain && event.key === 'Escape') || (event.altKey && event.key === 'F4')) {
      event.preventDefault();
      post(EVENT_CONTROL, token, ID_CANCEL, 0);
      return;
    }
    // A button's mnemonic works with Alt, and without it while the focus is
    // not in a field that takes the letter ("Nice &one!" answers to O).
    const inField = target instanceof HTMLInputElement;
    if (event.key.length === 1 && !event.ctrlKey && !event.metaKey && (event.altKey || !inField)) {
      const letter = event.key.toLowerCase();
      const button = dialog.controls.find(function (c) {
        return c.kind === CONTROL_BUTTON && c.element.dataset.mnemonic === letter;
      });
      if (button) {
        event.preventDefault();
        button.element.click();
      }
    }
  }

  function controlOf(token, id) {
    const dialog = modals.get(token);
    if (!dialog || !dialog.controls) return null;
    const control = dialog.controls.find(function (c) {
      return c.id === id;
    });
    return control || null;
  }

  function setItemText(token, id, text) {
    const control = controlOf(token, id);
    if (control === null) return;
    if (control.kind === CONTROL_EDIT) control.element.value = text;
    else if (control.kind === CONTROL_BUTTON) labelInto(control.element, text);
    else if (control.kind === CONTROL_GROUP_BOX) {
      const legend = control.element.firstChild;
      legend.textContent = text;
      legend.hidden = text === '';
    } else control.element.textContent = text;
  }

  function getItemText(token, id) {
    const control = controlOf(token, id);
    if (control === null) return '';
    if (control.kind === CONTROL_EDIT) return control.element.value;
    if (control.kind === CONTROL_GROUP_BOX) return control.element.firstChild.textContent;
    return control.element.textContent;
  }

  function closeModal(token) {
    const modal = modals.get(token);
    if (!modal) return;
    modals.delete(token);
    if (modal.element.open) modal.element.close();
    modal.element.remove();
  }

  return {
    showBox: showBox,
    beginDialog: beginDialog,
    addControl: addControl,
    showDialog: showDialog,
    setItemText: setItemText,
    getItemText: getItemText,
    closeModal: closeModal,
  };
};
