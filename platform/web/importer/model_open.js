// Opening a model of another format than PLG in the page, loaded by page.js
// the first time one is opened (so a page that only shows PLG files never
// fetches it, nor the importer). The model's files go to the importer's
// worker (import_worker.js), which answers with the PLG text glint convert
// would write; the viewer then opens that as File / Open would, under the
// model's own name. While it works a line under the canvas says what it is
// doing, with its progress and a Cancel button.
//
// Limits, so a model cannot freeze or exhaust the tab: the files of one
// model are at most PAGE_MODEL_MAX_MB in all (refused before they are
// read), and reading takes at most glint convert's default time (seconds:
// IMPORT_BASE_SECONDS plus IMPORT_SECONDS_PER_MB for each megabyte), after
// which the worker is stopped. The worker's memory is its own: assimp's
// build stops at its 2 GB, which ends the read as a failure.
window.GlintvaleModels = (function () {
  'use strict';

  const MB = 1024 * 1024;
  // Files that come with a model rather than being one: an OBJ's materials,
  // a glTF's buffers, textures.
  const COMPANION = /\.(mtl|bin|png|jpe?g|tga|bmp|gif|webp|ktx2?|dds|tiff?)$/i;

  let worker = null;
  let running = null; // { name, line, timer, hooks }

  function progressLine() {
    let line = document.getElementById('model-progress');
    if (line !== null) return line;
    line = document.createElement('p');
    line.id = 'model-progress';
    line.setAttribute('role', 'status');
    const text = document.createElement('span');
    text.className = 'gv-model-stage';
    const bar = document.createElement('progress');
    bar.max = 100;
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.textContent = 'Cancel';
    cancel.addEventListener('click', function () {
      if (running !== null) stop(running, 'Opening ' + running.name + ' was cancelled.');
    });
    line.append(text, ' ', bar, ' ', cancel);
    const notice = document.getElementById('notice');
    notice.after(line);
    return line;
  }

  function showProgress(job, stage, percent) {
    const line = progressLine();
    line.hidden = false;
    line.querySelector('.gv-model-stage').textContent =
      job.name + ': ' + stage + (percent >= 0 ? ' (' + percent + ' %)' : '') + '…';
    const bar = line.querySelector('progress');
    if (percent >= 0) bar.value = percent;
    else bar.removeAttribute('value');
  }

  function finish(job) {
    clearTimeout(job.timer);
    if (running === job) running = null;
    const line = document.getElementById('model-progress');
    if (line !== null) line.hidden = true;
  }

  // Ends the job and its worker (loaded modules go with it; the browser's
  // cache keeps their files for the next model).
  function stop(job, why) {
    if (worker !== null) worker.terminate();
    worker = null;
    finish(job);
    job.hooks.notice(why);
  }

  function sizeText(bytes) {
    return (bytes / MB).toFixed(1) + ' MB';
  }

  // The model among the files: the first one that is not a companion.
  function mainFirst(files) {
    const at = files.findIndex(function (file) {
      return !COMPANION.test(file.name);
    });
    if (at < 0) return null;
    return [files[at]].concat(files.slice(0, at), files.slice(at + 1));
  }

  // files: File objects (chosen or dropped) or { name, bytes } (fetched);
  // hooks: { glintvale (the viewer's GV), notice(text) }.
  async function open(files, hooks) {
    const numbers = hooks.glintvale.numbers;
    const ordered = mainFirst(Array.from(files));
    if (ordered === null) {
      hooks.notice(files[0].name + ' was not opened: it is no model, only a file that comes with one.');
      return;
    }
    const name = ordered[0].name;
    const total = ordered.reduce(function (sum, file) {
      return sum + (file instanceof Blob ? file.size : file.bytes.length);
    }, 0);
    if (total > numbers.PAGE_MODEL_MAX_MB * MB) {
      hooks.notice(
        name +
          ' was not opened: its files are ' +
          sizeText(total) +
          ', more than the ' +
          numbers.PAGE_MODEL_MAX_MB +
          ' MB the page reads for one model (glint convert takes larger ones).',
      );
      return;
    }
    if (running !== null) stop(running, '');
    hooks.notice('');
    const job = { name: name, timer: 0, hooks: hooks };
    running = job;
    showProgress(job, 'reading the files', -1);
    const request = { model: name, output: name.replace(/\.[^./]*$/, '') + '.plg', files: [] };
    for (const file of ordered) {
      const bytes = file instanceof Blob ? new Uint8Array(await file.arrayBuffer()) : file.bytes;
      request.files.push({ name: file.name, bytes: bytes });
    }
    if (running !== job) return;
    const seconds = numbers.IMPORT_BASE_SECONDS + numbers.IMPORT_SECONDS_PER_MB * Math.ceil(total / MB);
    if (worker === null) worker = new Worker('importer/import_worker.js');
    worker.onmessage = function (event) {
      if (running !== job) return;
      const answer = event.data;
      if (answer.kind === 'progress') {
        showProgress(job, answer.stage, answer.percent);
        // The time runs from the read itself, not from loading the importer.
        if (job.timer === 0 && /^reading /.test(answer.stage)) {
          job.timer = setTimeout(function () {
            stop(
              job,
              name +
                ' was not opened: reading it took more than the ' +
                seconds +
                ' seconds the page gives a model of ' +
                sizeText(total) +
                '.',
            );
          }, seconds * 1000);
        }
        return;
      }
      finish(job);
      if (answer.kind === 'done') {
        hooks.notice(answer.summary.trim().split('\n').join(' · '));
        hooks.glintvale.openPath(name, new TextEncoder().encode(answer.plg));
      } else {
        hooks.glintvale.refuseModel(answer.reason);
      }
    };
    worker.onerror = function (event) {
      if (running !== job) return;
      event.preventDefault();
      stop(job, '');
      hooks.glintvale.refuseModel(name + ': the importer failed: ' + (event.message || 'it could not be loaded'));
    };
    worker.postMessage(request);
  }

  // The files a model in the page's folder names beside it, fetched with
  // it, since the importer asks for them only while it reads: a glTF's
  // buffers and an OBJ's material libraries. Each is named as the address
  // would name it, and refused alike when it would reach out of the folder;
  // one that cannot be fetched is left out, and the importer says what it
  // missed.
  function companionNames(name, bytes) {
    let names = [];
    if (/\.gltf$/i.test(name)) {
      try {
        names = (JSON.parse(new TextDecoder().decode(bytes)).buffers || []).map(function (buffer) {
          return buffer.uri || '';
        });
      } catch (error) {
        names = [];
      }
    } else if (/\.obj$/i.test(name)) {
      const text = new TextDecoder().decode(bytes.subarray(0, 1 << 20));
      names = Array.from(text.matchAll(/^mtllib[ \t]+(.+?)[ \t]*$/gm), function (match) {
        return match[1];
      });
    }
    const folder = name.slice(0, name.lastIndexOf('/') + 1);
    return names
      .filter(function (companion) {
        return companion !== '' && !/^data:/.test(companion);
      })
      .map(function (companion) {
        return folder + companion;
      });
  }

  // A model named in the page's address (?object=), already fetched;
  // hooks as for open, with the page's fetchObject and objectOfAddress.
  async function openFromAddress(name, bytes, hooks) {
    const files = [{ name: name, bytes: bytes }];
    for (const companion of companionNames(name, bytes)) {
      const object = hooks.objectOfAddress(new URLSearchParams({ object: companion }));
      if (object.refused) continue;
      const more = await hooks.fetchObject(object);
      if (more !== null) files.push({ name: companion, bytes: more });
    }
    await open(files, hooks);
  }

  return { open: open, openFromAddress: openFromAddress };
})();
