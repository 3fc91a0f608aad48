// Converting a model of another format than PLG for the viewer's Open
// Model, loaded by page.js the first time one is opened (so a page that
// only shows PLG files never fetches it, nor the importer). The model and
// the files it names go to the importer's worker (import_worker.js), which
// answers with the PLG text glint convert would write; the viewer opens
// that as its desktop editions open what glint convert made. While it works
// a line under the canvas says what it is doing, with its progress and a
// Cancel button.
//
// Limits, so a model cannot freeze or exhaust the tab: its files are at
// most PAGE_MODEL_MAX_MB in all (refused by the viewer's page code before
// they are read), and reading takes at most glint convert's default time
// (seconds: IMPORT_BASE_SECONDS plus IMPORT_SECONDS_PER_MB for each
// megabyte), after which the worker is stopped. The worker's memory is its
// own: assimp's build stops at its 2 GB, which ends the read as a failure.
window.GlintvaleModels = (function () {
  'use strict';

  const MB = 1024 * 1024;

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
    job.resolve({ kind: 'cancelled' });
  }

  function sizeText(bytes) {
    return (bytes / MB).toFixed(1) + ' MB';
  }

  function baseName(name) {
    return name.slice(name.lastIndexOf('/') + 1);
  }

  // Converts the model at path in the viewer's working folder, with the
  // files it names beside it; hooks: { readFile(name) (bytes or null),
  // numbers (the shared numbers), notice(text) }. A promise of the worker's
  // answer ({ kind: 'done', plg, summary } or { kind: 'failed', reason }),
  // or of { kind: 'cancelled' } when the user cancelled or the time ran out
  // (the line under the canvas says which).
  function convert(path, hooks) {
    return new Promise(function (resolve) {
      const numbers = hooks.numbers;
      const bytes = hooks.readFile(path);
      if (bytes === null) {
        resolve({ kind: 'failed', reason: path + ': the file cannot be read.' });
        return;
      }
      const files = [{ name: baseName(path), bytes: bytes }];
      const folder = path.slice(0, path.lastIndexOf('/') + 1);
      for (const companion of companionNames(baseName(path), bytes)) {
        const more = hooks.readFile(folder + companion);
        if (more !== null) files.push({ name: companion, bytes: more });
      }
      const total = files.reduce(function (sum, file) {
        return sum + file.bytes.length;
      }, 0);
      const name = baseName(path);
      if (running !== null) stop(running, '');
      hooks.notice('');
      const job = { name: name, timer: 0, hooks: hooks, resolve: resolve };
      running = job;
      showProgress(job, 'starting', -1);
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
        if (answer.kind === 'done') hooks.notice(answer.summary.trim().split('\n').join(' · '));
        resolve(answer);
      };
      worker.onerror = function (event) {
        if (running !== job) return;
        event.preventDefault();
        stop(job, '');
        resolve({
          kind: 'failed',
          reason: name + ': the importer failed: ' + (event.message || 'it could not be loaded'),
        });
      };
      worker.postMessage({ model: name, output: name.replace(/\.[^.]*$/, '') + '.plg', files: files });
    });
  }

  // The files a model in the page's folder names beside it, fetched with
  // it, since the importer asks for them only while it reads: a glTF's
  // buffers and an OBJ's material libraries. Each is named as the address
  // would name it, and refused alike when it would reach out of the folder;
  // one that cannot be fetched is left out, and the importer says what it
  // missed. A file named more than once (a glTF's buffers may all be one
  // file) is fetched, read and counted against the limit once.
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
    const named = names
      .filter(function (companion) {
        return companion !== '' && !/^data:/.test(companion);
      })
      .map(function (companion) {
        return folder + companion;
      });
    return Array.from(new Set(named));
  }

  return { convert: convert, companionNames: companionNames };
})();
