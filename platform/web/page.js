// Starts the browser edition on its page: fetches env.map from the page's
// folder, starts the viewer, shows its standard error and its end, gives
// File / Open Environment... a control of its own (or, once the viewer has
// ended, restarts it with an env.map of the user), opens an object named in
// its address (?object=), and
// times frames through the same start (?bench=N).
(function () {
  'use strict';

  const element = function (id) {
    return document.getElementById(id);
  };
  const errorLog = element('stderr');
  const endLine = element('ended');
  let current = null;
  let page = null; // what the running viewer was given

  // The runtime ends the process by throwing through whatever called into
  // it; that end is shown on the page, not reported as a fault.
  function isExit(reason) {
    return reason && reason.name === 'ExitStatus';
  }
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
    notice('');
    page = {
      canvas: element('client'),
      menubar: element('menubar'),
      envMap: envMap,
      onPresent: null,
      onNotice: notice,
      onConvert: function (path, hooks) {
        return loadModelOpener().then(function (opener) {
          return opener.convert(path, Object.assign({ notice: notice }, hooks));
        });
      },
      onEnd: function (status) {
        endLine.textContent = 'Glintvale has ended (exit status ' + status + '). Reload to start again.';
        endLine.hidden = false;
        document.body.classList.add('gv-ended');
      },
    };
    document.body.classList.remove('gv-ended');
    return createGlintvale({
      page: page,
      print: function (line) {
        console.log(line);
      },
      printErr: writeError,
    }).then(
      function (module) {
        current = module;
        Promise.resolve()
          .then(function () {
            return module.ccall('glintvale_start', null, [], [], { async: true });
          })
          .catch(function (reason) {
            if (!isExit(reason)) writeError('Glintvale stopped: ' + reason);
          });
        return module;
      },
      function (reason) {
        // The module itself did not load (glintvale.wasm missing, a browser
        // without WebAssembly SIMD): say so rather than show an empty window.
        writeError('Glintvale could not start: ' + reason);
        throw reason;
      },
    );
  }

  // "Use your own env.map…" is File / Open Environment... while the viewer
  // runs: the map replaces the environment for the session. After the
  // viewer has ended (the page's env.map missing or damaged, which ends it
  // at start-up as on the desktop) it starts the viewer again with the
  // chosen map instead.
  function useOwnEnvMap() {
    const input = element('own-env-file');
    const button = element('own-env');
    if (!input || !button) return;
    button.addEventListener('click', function () {
      if (current !== null && current.glintvale.openEnvironment()) return;
      input.value = '';
      input.click();
    });
    input.addEventListener('change', async function () {
      const file = input.files && input.files[0];
      if (!file) return;
      const bytes = new Uint8Array(await file.arrayBuffer());
      element('env-name').textContent = 'env.map: ' + file.name;
      startWithAddress(bytes);
    });
  }

  // ---- an object named in the address --------------------------------------

  // ?object=objects/knot.plg opens that file of the page's own folder (or a
  // folder below it) once the viewer runs. Anything that could reach past
  // the folder (a scheme, an absolute path, a "..", an escape the server
  // would decode) is refused before anything is fetched. The check is made
  // on the name as written and again on the address the browser will
  // fetch: its URL parser drops tabs and line breaks anywhere and blanks
  // at either end, so ".<TAB>./x" is fetched as "../x". Only a name that
  // comes back unchanged from that address, inside this page's folder, is
  // fetched, and it is fetched at that address.
  function objectOfAddress(parameters) {
    const name = parameters.get('object');
    if (name === null) return null;
    const segments = name.split('/');
    const reachesOut =
      name === '' ||
      /[\\:?#%\0-\x1f\x7f]/.test(name) ||
      segments.some(function (segment) {
        return segment === '' || segment === '.' || segment === '..';
      });
    const address = reachesOut ? null : addressInThisFolder(name);
    return { name: name, address: address, refused: address === null };
  }

  // The address the browser fetches for `name`, or null when that is not
  // the file `name` says in this page's folder.
  function addressInThisFolder(name) {
    const folder = location.pathname.slice(0, location.pathname.lastIndexOf('/') + 1);
    let url;
    try {
      url = new URL(name, location.href);
    } catch (error) {
      return null;
    }
    if (url.origin !== location.origin || url.search !== '' || url.hash !== '') return null;
    if (!url.pathname.startsWith(folder)) return null;
    let fetched;
    try {
      fetched = decodeURIComponent(url.pathname.slice(folder.length));
    } catch (error) {
      return null;
    }
    return fetched === name ? url.href : null;
  }

  async function fetchObject(object) {
    if (object.refused) {
      notice('?object=' + object.name + ' was not opened: only files in the folder of this page can be opened.');
      return null;
    }
    try {
      const response = await fetch(object.address, { cache: 'no-store' });
      if (response.ok) return new Uint8Array(await response.arrayBuffer());
      notice(object.name + ' was not opened: the server answered ' + response.status + '.');
    } catch (error) {
      notice(object.name + ' was not opened: ' + error.message);
    }
    return null;
  }

  // The viewer opens it through its own open command; what could not be
  // fetched opens as a file that is not there, so the viewer gives its own
  // message for it. A model of another format is converted first.
  async function openObject(modulePromise, object) {
    // A PLG object is fetched while the module loads, as ever; whether
    // another name is a model the module knows.
    if (!object.refused && !/\.plg$/i.test(object.name) && (await modulePromise).glintvale.isModel(object.name))
      return openModelObject(modulePromise, object);
    const [module, bytes] = await Promise.all([modulePromise, fetchObject(object)]);
    if (bytes === null) module.glintvale.openMissing(object.name);
    else module.glintvale.openPath(object.name, bytes);
    return module;
  }

  // ---- models of other formats ----------------------------------------------

  // importer/model_open.js, fetched the first time a model is opened: the
  // page's first load is the viewer alone.
  let modelOpener = null;
  function loadModelOpener() {
    if (modelOpener === null) {
      modelOpener = new Promise(function (resolve, reject) {
        const script = document.createElement('script');
        script.src = 'importer/model_open.js';
        script.onload = function () {
          resolve(window.GlintvaleModels);
        };
        script.onerror = function () {
          modelOpener = null;
          reject(new Error('importer/model_open.js could not be loaded'));
        };
        document.head.append(script);
      });
    }
    return modelOpener;
  }

  // A model named in the address, with the files it names beside it (the
  // opener knows which), fetched by the rules of the address and put in the
  // working folder; the viewer then opens it as a dropped model.
  async function openModelObject(modulePromise, object) {
    const [module, bytes] = await Promise.all([modulePromise, fetchObject(object)]);
    const viewer = module.glintvale;
    if (bytes === null) {
      viewer.openMissing(object.name);
      return module;
    }
    const files = [];
    const opener = await loadModelOpener();
    for (const name of opener.companionNames(object.name, bytes)) {
      const companion = objectOfAddress(new URLSearchParams({ object: name }));
      if (companion.refused) continue;
      const more = await fetchObject(companion);
      if (more !== null) files.push({ name: name, bytes: more });
    }
    const total = files.reduce(function (sum, file) {
      return sum + file.bytes.length;
    }, bytes.length);
    const tooLarge = viewer.modelSizeRefusal(object.name, total);
    if (tooLarge !== '') {
      notice(tooLarge);
      return module;
    }
    notice('');
    for (const file of files) viewer.storePath(file.name, file.bytes);
    viewer.openPath(object.name, bytes);
    return module;
  }

  // ---- the canvas on the screen ---------------------------------------------

  const canvas = element('client');
  const frameWindow = element('window');

  // The canvas is shown at a whole number of device pixels per frame pixel,
  // so every frame pixel is the same square of device pixels: the most that
  // fit in its own 600 x 400 CSS pixels (at device scale 1 or 2 that is
  // 600 x 400; at 1.25 or 1.5, one device pixel each). A page narrower than
  // that (a phone) fills its width instead: with whole device pixels per
  // frame pixel where they fill it, else by the nearest device pixel, each
  // frame pixel one colour, two or one device pixels wide, whichever shows
  // the frame larger. Only fewer device pixels than frame pixels shrink it
  // smoothly.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    canvas.style.transform = '';
    // The canvas's start does not depend on its size: placed first, so the
    // room right of it counts the move too.
    const moved = alignWindow(ratio);
    const bodyMargins = 2 * parseFloat(getComputedStyle(document.body).marginLeft);
    const borders = frameWindow.offsetWidth - frameWindow.clientWidth;
    const pageRoom = document.documentElement.clientWidth - bodyMargins - borders - moved;
    const room = Math.min(canvas.width, pageRoom);
    const deviceRoom = Math.floor(room * ratio + 1e-6);
    const whole = Math.floor(deviceRoom / canvas.width) * canvas.width;
    // Device widths in steps of 3 keep the height a whole number too.
    const nearest = Math.max(3, deviceRoom - (deviceRoom % 3));
    const narrowPage = pageRoom < canvas.width;
    const device = whole >= canvas.width && !(narrowPage && nearest > whole) ? whole : nearest;
    canvas.style.width = device / ratio + 'px';
    canvas.style.height = (device * canvas.height) / canvas.width / ratio + 'px';
    canvas.classList.toggle('gv-smooth', device < canvas.width);
    snapCanvas(ratio, device, (device * canvas.height) / canvas.width);
  }

  // At device scales such as 1.25 the canvas can start between two device
  // pixels, and its edge column is blended with what lies beside it. The
  // window is moved by the fraction, so the canvas starts (within what
  // layout can place, below) on a device pixel; returns the move to the
  // right in CSS pixels.
  function alignWindow(ratio) {
    frameWindow.style.left = '0px';
    frameWindow.style.top = '0px';
    const box = canvas.getBoundingClientRect();
    const shift = function (position) {
      const device = position * ratio;
      const fraction = device - Math.floor(device);
      return fraction < 0.001 || fraction > 0.999 ? 0 : (1 - fraction) / ratio;
    };
    const left = shift(box.left + window.scrollX);
    frameWindow.style.left = left + 'px';
    frameWindow.style.top = shift(box.top + window.scrollY) + 'px';
    return left;
  }

  // Layout keeps positions and sizes in 64ths of a CSS pixel: the canvas's
  // start lands up to a 64th beside the device pixel asked for (21.992 at
  // 1.25), and at 1.5 its 400 device pixels of height are 266.666... CSS
  // pixels, which layout cuts to 399.98. A transform is not held to that
  // grid, so the last fraction is made up by one: the canvas moved onto the
  // nearest device pixel and stretched to its whole device pixels, every
  // edge exact.
  function snapCanvas(ratio, deviceWidth, deviceHeight) {
    const box = canvas.getBoundingClientRect();
    const x = (box.left + window.scrollX) * ratio;
    const y = (box.top + window.scrollY) * ratio;
    const moveX = (Math.round(x) - x) / ratio;
    const moveY = (Math.round(y) - y) / ratio;
    const scaleX = deviceWidth / (box.width * ratio);
    const scaleY = deviceHeight / (box.height * ratio);
    const exact = function (value, target) {
      return Math.abs(value - target) < 1e-9;
    };
    if (exact(moveX, 0) && exact(moveY, 0) && exact(scaleX, 1) && exact(scaleY, 1)) return;
    canvas.style.transformOrigin = '0 0';
    canvas.style.transform = `translate(${moveX}px, ${moveY}px) scale(${scaleX}, ${scaleY})`;
  }

  function keepCanvasFitted() {
    fitCanvas();
    window.addEventListener('resize', fitCanvas);
    // The menu bar is built when the viewer starts, which moves the canvas.
    new ResizeObserver(fitCanvas).observe(element('menubar'));
    // A change of the device scale (another screen, a zoom) fires no resize
    // in every browser; a query for the current scale ends when it changes.
    const watchScale = function () {
      matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener(
        'change',
        function () {
          fitCanvas();
          watchScale();
        },
        { once: true },
      );
    };
    watchScale();
  }

  // ---- the line under the canvas ---------------------------------------------

  function notice(text) {
    const line = element('notice');
    line.textContent = text;
    line.hidden = text === '';
  }

  // Opened as a file, the page can fetch neither the module nor env.map.
  function servedOrSaySo() {
    if (location.protocol !== 'file:') return true;
    notice(
      'This page must be served, not opened as a file: run scripts/web serve in the source tree ' +
        'and open the address it prints (or serve this folder with any web server).',
    );
    return false;
  }

  function run() {
    keepCanvasFitted();
    if (!servedOrSaySo()) return Promise.resolve(null);
    useOwnEnvMap();
    const parameters = new URLSearchParams(location.search);
    const frames = parameters.get('bench');
    if (frames !== null) return bench(frames);
    return startWithAddress(fetchEnvMap());
  }

  // The viewer, with the object the address names, if any; a restart with
  // another env.map opens it again.
  function startWithAddress(envMap) {
    const started = start(envMap);
    const object = objectOfAddress(new URLSearchParams(location.search));
    return object === null ? started : openObject(started, object);
  }

  function median(values) {
    const sorted = values.slice().sort(function (a, b) {
      return a - b;
    });
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }

  // ?bench=N: opens objects/torus15k.plg as ?object= would, then times N
  // frames, each a right-arrow key press as a person would give it (2
  // degrees of turn at the starting step, as glint bench turns), from the
  // key to the frame on the canvas, after one untimed press as glint bench
  // does. The result is one line of JSON in #bench-result.
  async function bench(frames) {
    const count = Math.max(1, Math.min(100000, Number(frames) || 200));
    const presented = function () {
      return new Promise(function (resolve) {
        page.onPresent = resolve;
      });
    };
    const started = start(fetchEnvMap());
    const firstPresent = presented();
    const module = await openObject(started, objectOfAddress(new URLSearchParams('object=objects/torus15k.plg')));
    await firstPresent;
    const firstFrame = performance.now();
    const press = function () {
      const next = presented();
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', code: 'ArrowRight', bubbles: true }));
      return next;
    };
    await press();
    const times = [];
    for (let i = 0; i < count; ++i) {
      const begin = performance.now();
      await press();
      times.push(performance.now() - begin);
    }
    page.onPresent = null;
    const result = {
      frames: count,
      median_ms: Number(median(times).toFixed(4)),
      min_ms: Number(Math.min.apply(null, times).toFixed(4)),
      first_frame_ms: Number(firstFrame.toFixed(1)),
    };
    const line = document.createElement('pre');
    line.id = 'bench-result';
    line.textContent = JSON.stringify(result);
    document.body.append(line);
    return module;
  }

  window.Glintvale = { run: run };
})();
