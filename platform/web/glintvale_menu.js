// The menu bar of the browser backend, built from the menu table the C++
// side hands over, with the desktop's keyboard: F10 and Alt, the arrows,
// Enter and Space, the mnemonics.
//
// Joined to glintvale.js at link time before glintvale_ui.js, which makes
// the menu bar of its instance with makeMenuBar(shared): shared holds what
// the menus need of the page side (the event queue, whether the viewer has
// ended or a modal is up, the menu bar element, the focus back to the
// viewer.
var makeMenuBar = function (shared) {
  'use strict';

  // Shared with the C++ side, made from its headers (glintvale_numbers.js),
  // taken one by one as glintvale_dialogs.js says why.
  const EVENT_COMMAND = GV_NUMBERS.EVENT_COMMAND;

  const post = shared.post;
  const isOver = shared.isOver;
  const modalOpen = shared.modalOpen;
  const menubar = shared.menubar;
  const focusViewer = shared.focusViewer;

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
      if (isOver() || modalOpen()) return;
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

  function isOpen() {
    return openPopup !== -1;
  }

  // A menu command arrives on its own event once the menu has closed, as on
  // the desktop, so the command's dialogs do not open over an open menu.
  function choose(item) {
    if (isOver() || modalOpen()) return;
    closeMenus(true);
    post(EVENT_COMMAND, 0, Number(item.dataset.command), 0);
  }

  function focusMenubar() {
    if (popups.length === 0) return;
    closeMenus(false);
    popups[0].top.focus();
  }

  // Alt+letter over the viewer: the pop-up with that mnemonic opens, its
  // first item focused; nothing for a letter no pop-up has.
  function openByMnemonic(letter) {
    const index = popups.findIndex(function (p) {
      return letter !== '' && p.top.dataset.mnemonic === letter;
    });
    if (index >= 0) showPopup(index, true);
  }

  function popupOfElement(element) {
    for (let i = 0; i < popups.length; ++i) {
      if (popups[i].top === element || popups[i].menu.contains(element)) return i;
    }
    return -1;
  }

  // A key pressed while the focus is in the menu bar.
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

  // A press anywhere outside the menu bar closes an open menu.
  function onDocumentPointerDown(event) {
    if (openPopup !== -1 && !menubar.contains(event.target)) closeMenus(false);
  }

  // The viewer has ended: the menu goes inert.
  function disable() {
    for (const popup of popups) popup.top.disabled = true;
  }

  return {
    labelInto: labelInto,
    addMenuPopup: addMenuPopup,
    addMenuItem: addMenuItem,
    closeMenus: closeMenus,
    isOpen: isOpen,
    focusMenubar: focusMenubar,
    openByMnemonic: openByMnemonic,
    menuKey: menuKey,
    disable: disable,
    listeners: [{ target: document, type: 'pointerdown', handler: onDocumentPointerDown, capture: true }],
  };
};
