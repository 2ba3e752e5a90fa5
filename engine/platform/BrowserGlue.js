// The browser's side of the engine's platform parts (linked with --js-library). Each function
// here is declared in engine/platform/BrowserGlue.h; the C functions it calls back are exported
// by the *.web.cpp files that use them.

var VantorPlatform = {
  // Hands a JS string to a C function taking `const char*`, for the length of the call.
  $VantorText__deps: ['malloc', 'free'],
  $VantorText: {
    call: function(fn, text, before, after) {
      var size = lengthBytesUTF8(text) + 1;
      var ptr = _malloc(size);
      stringToUTF8(text, ptr, size);
      try {
        return fn.apply(null, (before || []).concat([ptr], after || []));
      } finally {
        _free(ptr);
      }
    },
  },

  // ---- Data folder in the browser's storage ----
  // The page may ask whether every change is saved (before it reloads itself, say).
  $VantorStore__postset: 'Module["vantorStoreSaved"] = function() { return !VantorStore.busy; };',
  $VantorStore: {mounted: false, busy: false, again: false, failures: 0},
  vantor_store_load__deps: ['$VantorStore', '$VantorText', 'vantor_store_loaded'],
  vantor_store_load: function(folderPtr) {
    var folder = UTF8ToString(folderPtr);
    var done = function(error) {
      VantorText.call(_vantor_store_loaded, error);
    };
    try {
      FS.mkdirTree(folder);
      FS.mount(IDBFS, {}, folder);
      VantorStore.mounted = true;
    } catch (e) {
      done('the browser storage could not be opened: ' + e);
      return;
    }
    FS.syncfs(true, function(error) {
      done(error ? 'the kept files could not be read: ' + error : '');
    });
  },
  // Saved a moment later, so every change of the frame that asked goes in one save; a change
  // made while a save is under way queues one more save after it.
  vantor_store_changed__deps: ['$VantorStore'],
  vantor_store_changed: function() {
    var s = VantorStore;
    if (!s.mounted) return;
    s.again = true;
    if (s.busy) return;
    s.busy = true;
    var save = function() {
      s.again = false;
      FS.syncfs(false, function(error) {
        if (error) {
          s.failures++;
          console.warn('The game\'s files could not be saved in the browser: ' + error);
        }
        if (s.again) {
          setTimeout(save, 0);
        } else {
          s.busy = false;
        }
      });
    };
    setTimeout(save, 0);
  },
  vantor_store_saved__deps: ['$VantorStore'],
  vantor_store_saved: function() {
    return VantorStore.busy ? 0 : 1;
  },

  // ---- URL opener ----
  vantor_open_url: function(urlPtr) {
    var url = UTF8ToString(urlPtr);
    try {
      // With noopener the browser gives no window back, whether it opened one or not.
      window.open(url, '_blank', 'noopener');
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // ---- Clipboard ----
  // The page's WebGLClipboardMono object calls these two with the text of a paste, or the error
  // it met reading the clipboard.
  // Not named VantorPage: unminified, the glue's names are globals of the page, whose own
  // window.VantorPage (what the page went through) this would replace.
  $VantorClipboardRelay__deps: ['$VantorText', 'vantor_clipboard_received', 'vantor_clipboard_error_received'],
  $VantorClipboardRelay__postset:
      'Module["vantorClipboardReceived"] = function(text) {' +
      '  VantorText.call(_vantor_clipboard_received, String(text));' +
      '};' +
      'Module["vantorClipboardErrorReceived"] = function(error) {' +
      '  VantorText.call(_vantor_clipboard_error_received, String(error));' +
      '};',
  $VantorClipboardRelay: {},
  vantor_clipboard_write__deps: ['$VantorClipboardRelay'],
  vantor_clipboard_write: function(textPtr) {
    var text = UTF8ToString(textPtr);
    try {
      if (navigator.clipboard && navigator.clipboard.writeText)
        navigator.clipboard.writeText(text).catch(function() {});
    } catch (e) {}
  },

  // ---- Sound ----
  $VantorAudio: {armed: false},
  vantor_audio_resume_on_gesture__deps: ['$VantorAudio'],
  vantor_audio_resume_on_gesture: function() {
    if (VantorAudio.armed) return;
    VantorAudio.armed = true;
    var events = ['pointerdown', 'mousedown', 'touchstart', 'keydown'];
    var resume = function() {
      var sdl = Module['SDL2'];
      var context = sdl && sdl.audioContext;
      if (!context) return;
      if (context.state === 'running') {
        events.forEach(function(e) { document.removeEventListener(e, resume, true); });
        return;
      }
      context.resume().catch(function() {});
    };
    events.forEach(function(e) { document.addEventListener(e, resume, true); });
  },

  // ---- Movies ----
  $VantorVideo__deps: ['$VantorText', 'vantor_video_state'],
  // The movies by number, for the page's own checks.
  $VantorVideo__postset: 'Module["vantorVideos"] = VantorVideo.items;',
  $VantorVideo: {
    // The player asks for pictures every frame it plays; a movie not asked for this long is
    // paused (the player's pause, or its object disabled) until it is asked again.
    idleMs: 250,
    next: 1,
    items: {},
    // Waited for a first picture or an error; a movie that shows neither is an error.
    loadLimitMs: 15000,
    report: function(item, prepared, duration, message) {
      if (item.closed) return;
      var v = item.element;
      var w = v ? v.videoWidth : 0, h = v ? v.videoHeight : 0;
      VantorText.call(_vantor_video_state, message || '', [item.id, prepared, w, h, duration]);
    },
    fail: function(item, message) {
      if (item.failed || item.closed) return;
      item.failed = true;
      clearTimeout(item.limit);
      VantorVideo.report(item, 0, -1, message);
    },
    describe: function(error) {
      var names = {1: 'aborted', 2: 'network error', 3: 'could not be decoded', 4: 'format not supported'};
      if (!error) return 'the movie could not be played';
      return 'the movie ' + (names[error.code] || 'failed') + (error.message ? ': ' + error.message : '');
    },
    typeOf: function(path) {
      if (/\.webm$/i.test(path)) return 'video/webm';
      if (/\.ogv$/i.test(path)) return 'video/ogg';
      return 'video/mp4';
    },
  },
  vantor_video_open__deps: ['$VantorVideo'],
  vantor_video_open: function(pathPtr, loop) {
    var path = UTF8ToString(pathPtr);
    var item = {id: VantorVideo.next++, element: null, url: null, canvas: null, context: null,
                last: -1, pixels: null, failed: false, closed: false, limit: 0, playing: false,
                asked: 0};
    VantorVideo.items[item.id] = item;
    var source = null;
    if (/^https?:\/\//i.test(path)) {
      source = path;
    } else {
      try {
        // A packaged file lives in the program's file system; the element reads it as a blob.
        var bytes = FS.readFile(path);
        item.url = URL.createObjectURL(new Blob([bytes], {type: VantorVideo.typeOf(path)}));
        source = item.url;
      } catch (e) {
        // A relative name not in the program's files may be one the page serves beside it; the
        // element's own error (a 404) then says it is not there either.
        if (path && path[0] !== '/') {
          source = path;
        } else {
          setTimeout(function() { VantorVideo.fail(item, 'can\'t open ' + path + ': no such file'); }, 0);
          return item.id;
        }
      }
    }
    var v = document.createElement('video');
    v.muted = true;
    v.playsInline = true;
    v.loop = !!loop;
    v.preload = 'auto';
    v.addEventListener('loadeddata', function() {
      if (item.failed) return;
      clearTimeout(item.limit);
      VantorVideo.report(item, 1, isFinite(v.duration) ? v.duration : -1, '');
    });
    v.addEventListener('ended', function() {
      if (!isFinite(v.duration) && !item.failed) VantorVideo.report(item, 1, v.currentTime, '');
    });
    v.addEventListener('error', function() { VantorVideo.fail(item, VantorVideo.describe(v.error)); });
    v.addEventListener('timeupdate', function() {
      if (item.playing && performance.now() - item.asked > VantorVideo.idleMs) {
        item.playing = false;
        v.pause();
      }
    });
    item.limit = setTimeout(function() {
      if (v.readyState < 2) VantorVideo.fail(item, 'the movie did not load within ' +
                                             VantorVideo.loadLimitMs / 1000 + ' s');
    }, VantorVideo.loadLimitMs);
    item.element = v;
    v.src = source;
    v.load();
    return item.id;
  },
  vantor_video_close__deps: ['$VantorVideo'],
  vantor_video_close: function(id) {
    var item = VantorVideo.items[id];
    if (!item) return;
    item.closed = true;
    clearTimeout(item.limit);
    delete VantorVideo.items[id];
    var v = item.element;
    if (v) {
      v.pause();
      v.removeAttribute('src');
      v.load();
    }
    if (item.url) URL.revokeObjectURL(item.url);
  },
  vantor_video_set_loop__deps: ['$VantorVideo'],
  vantor_video_set_loop: function(id, loop) {
    var item = VantorVideo.items[id];
    if (item && item.element) item.element.loop = !!loop;
  },
  vantor_video_play__deps: ['$VantorVideo'],
  vantor_video_play: function(id) {
    var item = VantorVideo.items[id];
    if (!item || !item.element || item.failed) return;
    item.asked = performance.now();
    if (item.playing) return;
    item.playing = true;
    var p = item.element.play();
    if (p && p.catch) p.catch(function(e) {
      // A pause before the start came is no failure.
      if (!item.closed && !(e && e.name === 'AbortError'))
        VantorVideo.fail(item, 'the browser would not play the movie: ' + e);
    });
  },
  vantor_video_frame__deps: ['$VantorVideo'],
  vantor_video_frame: function(id, widthPtr, heightPtr) {
    var item = VantorVideo.items[id];
    if (!item || !item.element || item.failed) return 0;
    var v = item.element;
    if (v.readyState < 2 || !v.videoWidth || !v.videoHeight) return 0;
    if (item.pixels && v.currentTime === item.last) return 0;
    var w = v.videoWidth, h = v.videoHeight;
    if (!item.canvas) item.canvas = document.createElement('canvas');
    if (item.canvas.width !== w || item.canvas.height !== h || !item.context) {
      item.canvas.width = w;
      item.canvas.height = h;
      item.context = item.canvas.getContext('2d', {willReadFrequently: true});
    }
    item.context.drawImage(v, 0, 0, w, h);
    item.pixels = item.context.getImageData(0, 0, w, h).data;
    item.last = v.currentTime;
    HEAP32[widthPtr >> 2] = w;
    HEAP32[heightPtr >> 2] = h;
    return 1;
  },
  vantor_video_copy__deps: ['$VantorVideo'],
  vantor_video_copy: function(id, into, bytes) {
    var item = VantorVideo.items[id];
    if (!item || !item.pixels) return;
    HEAPU8.set(item.pixels.subarray(0, Math.min(bytes, item.pixels.length)), into);
  },
};

mergeInto(LibraryManager.library, VantorPlatform);
