// The files of the browser backend: the chooser of File / Open, a dropped
// file, the object named in the page's address (?object=) and env.map, each
// copied into the viewer's working folder of the in-memory file system,
// where the viewer opens it through its own open command.
//
// Joined to glintvale.js at link time before glintvale_ui.js, which makes
// the files of its instance with makeFiles(shared): shared holds what they
// need of the page side (Module.page, the event queue, the open modals and
// their tokens, whether the viewer's window is up or has ended, the page's
// notice line, the focus back to the viewer).
var makeFiles = function (shared) {
  'use strict';

  // Shared with the C++ side, made from its headers (glintvale_numbers.js),
  // taken one by one as glintvale_dialogs.js says why.
  const EVENT_CHOOSER_DONE = GV_NUMBERS.EVENT_CHOOSER_DONE,
    EVENT_OPEN_FILE = GV_NUMBERS.EVENT_OPEN_FILE,
    EVENT_MODEL_REFUSED = GV_NUMBERS.EVENT_MODEL_REFUSED;
  const CMD_OPEN_MODEL = GV_NUMBERS.CMD_OPEN_MODEL;
  // Where chosen and dropped files are copied, and the viewer's working
  // directory, where env.map lies.
  const WORK_FOLDER = '/work';

  const page = shared.page;
  const post = shared.post;
  const modals = shared.modals;
  const isOver = shared.isOver;
  const modalOpen = shared.modalOpen;
  const newToken = shared.newToken;
  const windowUp = shared.windowUp;
  const notice = shared.notice;
  const focusViewer = shared.focusViewer;

  let chosenFile = '';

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

  function openChooser(accept) {
    const token = newToken();
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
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
      const file = input.files && input.files[0];
      if (!file) {
        answer(false);
        return;
      }
      storeFile(file).then(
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

  // The formats of the page's model importer (assimp) that people meet:
  // a drop of anything else is not handed to it.
  const MODEL_FILE =
    /\.(obj|stl|ply|off|gltf|glb|3ds|dae|fbx|3mf|x|ase|lwo|lws|md2|md3|md5mesh|mdl|ac|ms3d|nff|cob|smd|b3d|amf|dxf|xgl|zgl|ogex|blend)$/i;

  // File / Open Model...: the browser's chooser, in answer to the click or
  // key that chose the item; the model and the files beside it (an OBJ's
  // .mtl, a glTF's .bin) may be chosen together.
  function chooseModel() {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.hidden = true;
    document.body.append(input);
    const done = function () {
      input.remove();
      focusViewer();
    };
    input.addEventListener('cancel', done);
    input.addEventListener('change', function () {
      const files = Array.from(input.files || []);
      done();
      if (files.length > 0) page.onModel(files);
    });
    input.click();
  }

  // A menu command the page answers itself, true when it did: the page
  // converts models itself (page.onModel), in its own time, and the viewer
  // sees only the object that comes of it.
  function answersCommand(command) {
    if (command !== CMD_OPEN_MODEL || !page.onModel) return false;
    chooseModel();
    return true;
  }

  // The page could not open a model: the viewer shows its box with why,
  // and keeps the object it shows.
  let modelRefusalText = '';
  function refuseModel(text) {
    modelRefusalText = String(text);
    post(EVENT_MODEL_REFUSED, 0, 0, 0);
  }
  function modelRefusal() {
    return modelRefusalText;
  }

  function chosenName() {
    return chosenFile;
  }

  // Which dropped files open is the Windows edition's rule, asked of the
  // C++ side (platform/common/file_commands.h). Called directly, not through
  // ccall: while the viewer waits for an event (always, when a drop
  // arrives) this emscripten's ccall takes any call for one that suspends
  // and answers with a promise. The name goes on the C stack, below the
  // frames of the waiting viewer.
  function opensWhenDropped(name) {
    const stack = stackSave();
    try {
      const size = lengthBytesUTF8(name) + 1;
      const pointer = stackAlloc(size);
      stringToUTF8(name, pointer, size);
      return _glintvale_opens_when_dropped(pointer) !== 0;
    } finally {
      stackRestore(stack);
    }
  }

  // Until the viewer's window is up nothing can take a drop (nor answer
  // the rule); after it has ended, or under a dialog, nothing may.
  function takesDrop() {
    return windowUp() && !isOver() && !modalOpen();
  }

  // A dropped file that opens does so through the open command, as if chosen.
  function onDragOver(event) {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
      event.preventDefault();
      event.dataTransfer.dropEffect = takesDrop() ? 'copy' : 'none';
    }
  }
  function onDrop(event) {
    if (!event.dataTransfer || event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    if (!takesDrop()) return;
    const file = event.dataTransfer.files[0];
    if (!opensWhenDropped(file.name)) {
      const files = Array.from(event.dataTransfer.files);
      const models =
        page.onModel &&
        files.some(function (f) {
          return MODEL_FILE.test(f.name);
        });
      if (models) page.onModel(files);
      else
        notice(
          file.name +
            ' was not opened: only .plg files' +
            (page.onModel ? ' and models' : '') +
            ' can be dropped here.',
        );
      return;
    }
    notice('');
    storeFile(file).then(
      function (name) {
        if (isOver() || modalOpen()) return;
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
    const segments = String(path).split('/').map(safeName);
    const name = segments.join('/');
    if (segments.length > 1) FS.mkdirTree(WORK_FOLDER + '/' + segments.slice(0, -1).join('/'));
    FS.writeFile(WORK_FOLDER + '/' + name, bytes);
    chosenFile = name;
    post(EVENT_OPEN_FILE, 0, 0, 0);
  }

  // An object the page could not or would not fetch opens as a file that is
  // not there, so the viewer answers with its own message. The name is kept
  // in a folder that never exists, so it cannot meet a real file.
  function openMissing(name) {
    chosenFile = 'unavailable/' + safeName(name);
    post(EVENT_OPEN_FILE, 0, 0, 0);
  }

  return {
    WORK_FOLDER: WORK_FOLDER,
    openChooser: openChooser,
    chosenName: chosenName,
    openPath: openPath,
    openMissing: openMissing,
    answersCommand: answersCommand,
    refuseModel: refuseModel,
    modelRefusal: modelRefusal,
    listeners: [
      { target: document, type: 'dragover', handler: onDragOver },
      { target: document, type: 'drop', handler: onDrop },
    ],
  };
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
