// Starts the browser edition on its page: fetches env.map from the page's
// folder, starts the viewer, shows its standard error and its end, and lets
// the user restart it with an env.map of their own (the viewer reads the map
// once, at start-up). bench.html times frames through the same start.
(function () {
  'use strict';

  const element = function (id) { return document.getElementById(id); };
  const errorLog = element('stderr');
  const endLine = element('ended');
  let current = null;

  // The runtime ends the process by throwing through whatever called into
  // it; that end is shown on the page, not reported as a fault.
  function isExit(reason) { return reason && reason.name === 'ExitStatus'; }
  window.addEventListener('unhandledrejection', function (event) {
    if (isExit(event.reason)) event.preventDefault();
  });
  window.addEventListener('error', function (event) {
    if (isExit(event.error)) event.preventDefault();
  });

  function writeError(line) {
    errorLog.hidden = false;
    errorLog.textContent += line + '\n';
  }

  // A missing or unreadable env.map starts the viewer without one, so it
  // gives its own message exactly as on the desktop.
  async function fetchEnvMap() {
    try {
      const response = await fetch('env.map', { cache: 'no-store' });
      if (!response.ok) return null;
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      return null;
    }
  }

  function start(envMap) {
    if (current !== null) current.glintvale.dispose();
    current = null;
    errorLog.textContent = '';
    errorLog.hidden = true;
    endLine.textContent = '';
    endLine.hidden = true;
    const page = {
      canvas: element('client'),
      menubar: element('menubar'),
      envMap: envMap,
      onPresent: null,
      onEnd: function (status) {
        endLine.textContent = 'Glintvale has ended (exit status ' + status + '). Reload to start again.';
        endLine.hidden = false;
        document.body.classList.add('gv-ended');
      },
    };
    document.body.classList.remove('gv-ended');
    return createGlintvale({
      page: page,
      print: function (line) { console.log(line); },
      printErr: writeError,
    }).then(function (module) {
      current = module;
      Promise.resolve().then(function () {
        return module.ccall('glintvale_start', null, [], [], { async: true });
      }).catch(function (reason) {
        if (!isExit(reason)) writeError('Glintvale stopped: ' + reason);
      });
      return module;
    }, function (reason) {
      // The module itself did not load (glintvale.wasm missing, a browser
      // without WebAssembly SIMD): say so rather than show an empty window.
      writeError('Glintvale could not start: ' + reason);
      throw reason;
    });
  }

  function useOwnEnvMap() {
    const input = element('own-env-file');
    const button = element('own-env');
    if (!input || !button) return;
    button.addEventListener('click', function () { input.value = ''; input.click(); });
    input.addEventListener('change', async function () {
      const file = input.files && input.files[0];
      if (!file) return;
      const bytes = new Uint8Array(await file.arrayBuffer());
      element('env-name').textContent = 'env.map: ' + file.name;
      start(bytes);
    });
  }

  function run() {
    useOwnEnvMap();
    return start(fetchEnvMap());
  }

  function median(values) {
    const sorted = values.slice().sort(function (a, b) { return a - b; });
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }

  // bench.html?frames=N: opens objects/torus15k.plg as a drop would, then
  // times N frames turning 2 degrees a frame, each through the whole frame
  // path up to the canvas image, after one untimed frame as glint bench does.
  async function bench() {
    const parameters = new URLSearchParams(location.search);
    const frames = Math.max(1, Math.min(100000, Number(parameters.get('frames')) || 200));
    const module = await run();
    const response = await fetch('objects/torus15k.plg', { cache: 'no-store' });
    const bytes = new Uint8Array(await response.arrayBuffer());
    await new Promise(function (resolve) {
      module.page.onPresent = resolve;
      module.glintvale.openBytes('torus15k.plg', bytes);
    });
    const firstFrame = performance.now();
    module.page.onPresent = null;
    module._glintvale_bench_frame();
    const times = [];
    for (let i = 0; i < frames; ++i) {
      const begin = performance.now();
      module._glintvale_bench_frame();
      times.push(performance.now() - begin);
    }
    const result = {
      frames: frames,
      median_ms: Number(median(times).toFixed(4)),
      min_ms: Number(Math.min.apply(null, times).toFixed(4)),
      first_frame_ms: Number(firstFrame.toFixed(1)),
    };
    element('bench-result').textContent = JSON.stringify(result);
  }

  window.Glintvale = { run: run, bench: bench };
})();
