// The page around the browser build: checks that the browser can run it, shows a loading bar
// while the program's files arrive, keeps the canvas at 16:9 (the stylesheet does the bars),
// and gives the program the two objects the game's page calls by name, SceneController and
// WebGLClipboardMono, with paste relayed to the program.
'use strict';

(function () {
  // What the web program offers the page for each call: a function on Module (set up by the
  // program's own glue), else the C function it exports (called with emscripten's leading "_").
  const EXPORTS = {
    webGlIsReady: {js: 'vantorWebGlIsReady', c: 'SceneControllerWebGlIsReady'},
    clipboardReceived: {js: 'vantorClipboardReceived', c: 'vantor_clipboard_received'},
    clipboardErrorReceived: {js: 'vantorClipboardErrorReceived', c: 'vantor_clipboard_error_received'},
  };

  const script = document.currentScript;
  const program = (script && script.dataset.program) || 'vantor-web';
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const loadingText = document.getElementById('loading-text');
  const loadingFill = document.getElementById('loading-fill');
  const problem = document.getElementById('problem');
  const problemTitle = document.getElementById('problem-title');
  const problemText = document.getElementById('problem-text');

  // What the page went through, for whoever watches it (the browser tests read it too).
  // frames: the program's main-loop iterations since the first drawn one, and the time they
  // took in all (what a frame costs the program, without waiting for the display).
  const page = {state: 'loading', firstFrameMs: null, problem: null, frames: 0, frameBusyMs: 0};
  window.VantorPage = page;

  function setState(state) {
    page.state = state;
    document.documentElement.dataset.vantor = state;
  }

  function showProblem(title, text) {
    if (page.state === 'problem') return;
    page.problem = text;
    setState('problem');
    loading.hidden = true;
    canvas.hidden = true;
    problemTitle.textContent = title;
    problemText.textContent = text;
    problem.hidden = false;
  }

  // Progress in [0, 1]: the program's code, then the game's data, then its start.
  let codeShare = 0;
  let dataShare = 0;
  let started = false;
  // A start that stops making progress says so instead of showing the bar for ever.
  const STALL_MS = 60000;
  let lastProgress = performance.now();
  const stallCheck = setInterval(() => {
    if (page.state === 'playing' || page.state === 'problem') return clearInterval(stallCheck);
    if (performance.now() - lastProgress > STALL_MS) {
      showProblem('Vantor did not start', 'Nothing has arrived or moved on for a minute. Check ' +
          'the connection and reload the page.');
    }
  }, 5000);

  function showProgress(text) {
    lastProgress = performance.now();
    const done = started ? 1 : Math.min(0.98, 0.6 * codeShare + 0.35 * dataShare);
    const percent = Math.round(done * 100);
    loadingFill.style.width = percent + '%';
    loading.setAttribute('aria-valuenow', String(percent));
    if (text) loadingText.textContent = text;
  }

  function megabytes(bytes) {
    return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
  }

  function hasWebAssembly() {
    return typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function' &&
        typeof WebAssembly.Module === 'function';
  }

  // A throw-away canvas answers whether WebGL works, without touching the game's own canvas
  // (the program asks for its context with the attributes it needs).
  function hasWebGl() {
    try {
      const probe = document.createElement('canvas');
      const gl = probe.getContext('webgl2') || probe.getContext('webgl');
      if (!gl) return false;
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return true;
    } catch (e) {
      return false;
    }
  }

  // Calls what the program offers for `call` with text arguments; false when it offers nothing
  // (yet).
  function callExport(call, ...texts) {
    const module = window.Module;
    if (!module || !started) return false;
    if (typeof module[call.js] === 'function') {
      module[call.js](...texts);
      return true;
    }
    const fn = module['_' + call.c];
    if (typeof fn !== 'function') return false;
    if (texts.length === 0) {
      fn();
      return true;
    }
    if (typeof module.ccall === 'function') {
      module.ccall(call.c, null, texts.map(() => 'string'), texts);
      return true;
    }
    const pointers = texts.map((t) => {
      const size = module.lengthBytesUTF8(t) + 1;
      const p = module._malloc(size);
      module.stringToUTF8(t, p, size);
      return p;
    });
    try {
      fn(...pointers);
    } finally {
      pointers.forEach((p) => module._free(p));
    }
    return true;
  }

  // The names the game's page is known to call.
  window.SceneController = {
    WebGlIsReady() {
      return callExport(EXPORTS.webGlIsReady);
    },
  };
  window.WebGLClipboardMono = {
    RaiseClipboardReceived(text) {
      return callExport(EXPORTS.clipboardReceived, String(text));
    },
    RaiseClipboardErrorReceived(error) {
      return callExport(EXPORTS.clipboardErrorReceived, String(error));
    },
  };

  // Paste: the browser's paste event carries the text; when the program kept the key from
  // reaching the browser (no paste event follows Ctrl+V), the clipboard is asked instead.
  let pasteSeen = false;
  document.addEventListener('paste', (event) => {
    pasteSeen = true;
    if (page.state !== 'playing') return;
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    event.preventDefault();
    WebGLClipboardMono.RaiseClipboardReceived(text);
  });
  window.addEventListener('keydown', (event) => {
    const paste = (event.ctrlKey || event.metaKey) && !event.altKey &&
        (event.key === 'v' || event.key === 'V');
    if (!paste || page.state !== 'playing') return;
    pasteSeen = false;
    setTimeout(() => {
      if (pasteSeen) return;
      if (!navigator.clipboard || typeof navigator.clipboard.readText !== 'function') {
        WebGLClipboardMono.RaiseClipboardErrorReceived('This browser does not let the page read the clipboard.');
        return;
      }
      navigator.clipboard.readText().then(
          (text) => WebGLClipboardMono.RaiseClipboardReceived(text),
          (error) => WebGLClipboardMono.RaiseClipboardErrorReceived(
              (error && error.message) || 'The clipboard could not be read.'));
    }, 50);
  }, true);

  // The number pad's digits, point and signs type text, as on the desktop: SDL's key handler
  // blocks their keydown's default, and with it the keypress that carries their text to the
  // program. Its block is left out for these keys alone (with Num Lock off they are the arrows,
  // Home and so on, whose default stays blocked); SDL still sees the key itself.
  window.addEventListener('keydown', (event) => {
    const padText = event.location === KeyboardEvent.DOM_KEY_LOCATION_NUMPAD && event.key.length === 1 &&
        !event.ctrlKey && !event.metaKey && !event.altKey;
    if (padText) Object.defineProperty(event, 'preventDefault', {value: () => {}});
  }, true);

  // The program's code, fetched here so that the bar moves while it arrives, and compiled
  // while it streams in.
  function instantiateWasm(imports, receiveInstance) {
    const url = program + '.wasm';
    fetch(url, {credentials: 'same-origin'}).then((response) => {
      if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
      const plain = !response.headers.get('Content-Encoding');
      const length = Number(response.headers.get('Content-Length')) || 0;
      let received = 0;
      const counted = response.body.pipeThrough(new TransformStream({
        transform(chunk, controller) {
          received += chunk.byteLength;
          // Compressed, the length names fewer bytes than arrive: the bar then slows as it
          // nears its end instead of passing it.
          codeShare = plain && length ? received / length : 1 - Math.exp(-received / (2 * length || 4e6));
          showProgress('Loading the game… ' + megabytes(received));
          controller.enqueue(chunk);
        },
      }));
      const stream = new Response(counted, {headers: {'Content-Type': 'application/wasm'}});
      // A browser that can't compile while the code streams in compiles it once it is all here.
      if (typeof WebAssembly.instantiateStreaming !== 'function') {
        return stream.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
      }
      return WebAssembly.instantiateStreaming(stream, imports);
    }).then((result) => {
      codeShare = 1;
      showProgress('Starting…');
      receiveInstance(result.instance, result.module);
    }).catch((error) => {
      showProblem('Vantor could not load', 'The game\'s program did not arrive: ' + error.message +
          '. Reload the page to try again.');
    });
    return {};
  }

  let frameStart = 0;
  function beforeFrame() {
    frameStart = performance.now();
  }

  // Called after every frame of the program's loop: the first one with a drawing context is
  // the first frame drawn, when the canvas and WebGL are ready.
  function afterFrame() {
    if (page.state === 'playing') {
      page.frames++;
      page.frameBusyMs += performance.now() - frameStart;
      return;
    }
    if (page.state !== 'starting') return;
    const gl = window.Module && window.Module.ctx;
    if (!gl || gl.isContextLost()) return;
    page.firstFrameMs = performance.now();
    performance.mark('vantor-first-frame');
    setState('playing');
    loading.hidden = true;
    SceneController.WebGlIsReady();
    canvas.focus();
  }

  // The few of the program's options a link may carry (?seed=N repeats the game's random
  // numbers, ?skip-intro starts at the login screen); anything else in the address is ignored,
  // so no link can point the program at other data or another service.
  function programArguments() {
    const query = new URLSearchParams(location.search);
    const args = [];
    const seed = query.get('seed');
    if (seed !== null && /^[0-9]{1,10}$/.test(seed)) args.push('--seed', seed);
    if (query.has('skip-intro')) args.push('--skip-intro');
    return args;
  }

  function start() {
    if (!hasWebAssembly()) {
      showProblem('This browser can\'t run Vantor',
          'Vantor needs WebAssembly, which this browser does not offer or has switched off. ' +
          'Use a current Firefox, Chrome, Edge or Safari.');
      return;
    }
    if (!hasWebGl()) {
      showProblem('This browser can\'t draw Vantor',
          'Vantor draws with WebGL, which this browser or its graphics driver does not offer, ' +
          'or has switched off. Switch on hardware acceleration in the browser\'s settings, or ' +
          'use another browser.');
      return;
    }
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault();
      showProblem('Vantor stopped drawing', 'The browser took the game\'s WebGL context away. ' +
          'Reload the page to go on.');
    });

    window.Module = {
      canvas: canvas,
      arguments: programArguments(),
      locateFile: (path) => path,
      instantiateWasm: instantiateWasm,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      // The packed data reports "Downloading data... (received/total)".
      setStatus: (text) => {
        const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
        if (m && Number(m[2]) > 0) {
          dataShare = Number(m[1]) / Number(m[2]);
          showProgress('Loading the game\'s data… ' + megabytes(Number(m[1])));
        }
      },
      monitorRunDependencies: (left) => {
        if (left === 0) dataShare = 1;
        showProgress();
      },
      onRuntimeInitialized: () => {
        lastProgress = performance.now();
        started = true;
        setState('starting');
        showProgress('Starting…');
      },
      preRun: [],
      postRun: [],
      preMainLoop: beforeFrame,
      postMainLoop: afterFrame,
      onAbort: (what) => {
        showProblem('Vantor stopped', 'The game stopped with an error' + (what ? ': ' + what : '') +
            '. Reload the page to start again.');
      },
    };

    const code = document.createElement('script');
    code.src = program + '.js';
    code.async = true;
    code.addEventListener('error', () => {
      showProblem('Vantor could not load',
          'The game\'s script ' + code.src + ' did not arrive. Reload the page to try again.');
    });
    document.body.appendChild(code);
    showProgress();
  }

  setState('loading');
  start();
})();
