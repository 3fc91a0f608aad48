// The files of the browser backend: the chooser of File / Open, a dropped
// file, the object named in the page's address (?object=) and env.map, each
// copied into the viewer's working folder of the in-memory file system,
// where the viewer opens it through its own open command; and the models
// Open Model has the page convert.
//
// Joined to glintvale.js at link time before glintvale_ui.js, which makes
// the files of its instance with makeFiles(shared): shared holds what they
// need of the page side (Module.page, the event queue, the open modals and
// their tokens, whether the viewer's window is up or has ended, the page's
// notice line).
var makeFiles = function (shared) {
  'use strict';

  // Shared with the C++ side, made from its headers (glintvale_numbers.js),
  // taken one by one as glintvale_dialogs.js says why.
  const EVENT_CHOOSER_DONE = GV_NUMBERS.EVENT_CHOOSER_DONE,
    EVENT_OPEN_FILE = GV_NUMBERS.EVENT_OPEN_FILE,
    EVENT_CONVERSION_DONE = GV_NUMBERS.EVENT_CONVERSION_DONE;
  const CONVERSION_MADE = GV_NUMBERS.CONVERSION_MADE,
    CONVERSION_CANCELLED = GV_NUMBERS.CONVERSION_CANCELLED,
    CONVERSION_REFUSED = GV_NUMBERS.CONVERSION_REFUSED;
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
    const token = newToken();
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
    const token = newToken();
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
    const files = Array.from(event.dataTransfer.files);
    let file = files[0];
    if (opensWhenDropped(file.name)) {
      files.length = 1;
    } else {
      // A model opens with the files dropped with it.
      file = mainOf(files);
      if (!isModel(file.name) || !page.onConvert) {
        const kinds = page.onConvert ? '.plg files, models and env.map files' : '.plg and env.map files';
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
        if (isOver() || modalOpen()) return;
        chosenFile = name;
        post(EVENT_OPEN_FILE, 0, 1, 0); // dropped: by its kind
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

  return {
    WORK_FOLDER: WORK_FOLDER,
    openChooser: openChooser,
    chosenName: chosenName,
    openPath: openPath,
    openMissing: openMissing,
    storePath: storePath,
    modelSizeRefusal: modelSizeRefusal,
    isModel: isModel,
    convertModel: convertModel,
    conversionText: conversionText,
    discardFile: discardFile,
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
