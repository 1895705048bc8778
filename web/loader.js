// The page's loader, put into index.html when the build is staged (one
// request fewer before the program). It fetches what the first screen
// needs: the program (velkoda.js, and velkoda.wasm, compiled while it
// streams in) and the packs of the first scene's assets (the splash's logo
// and font), with a loading bar that counts the bytes as they arrive, and
// starts the game. Then it streams the other packs, in their order, while
// the splash shows (the menu's and the tables' pictures, fonts and sounds);
// a scene waits until the packs it shows are in (the game asks sceneReady),
// and asking sends for a missing one at once; the recorded throws' pack is
// fetched only when a scene that plays them is asked for (online play).
// Pictures are decoded by the browser's own image decoder into bitmaps the
// game uploads as they are (velkodaPictures); the other files are written
// into the game's /assets. Every file's size and, where the page may use the
// browser's crypto (https, or this machine), its SHA-256 are checked; a
// missing or damaged file is named on the page. BUILD (written into the
// page by the staging step) lists the files, the packs and each scene's packs.
(function () {
  'use strict';
  var marks = page.marks;

  // Fetches one file of the build; onBytes(n) as its bytes arrive; stream(s),
  // when given, gets a second copy of the body as it streams. Resolves with
  // the whole file once its size (and checksum) are right.
  function fetchFile(name, onBytes, stream) {
    var f = BUILD.files[name];
    return fetch(f.url).then(function (res) {
      if (!res.ok) throw new Error(name + ' is missing on the server (HTTP ' + res.status + ').');
      var body = res.body;
      if (!body || !body.getReader) return res.arrayBuffer();
      if (stream && body.tee) {
        var two = body.tee();
        body = two[0];
        stream(two[1]);
      }
      var reader = body.getReader(), parts = [], got = 0;
      function pump() {
        return reader.read().then(function (r) {
          if (r.done) {
            var all = new Uint8Array(got), at = 0;
            parts.forEach(function (p) { all.set(p, at); at += p.length; });
            return all.buffer;
          }
          parts.push(r.value);
          got += r.value.length;
          if (onBytes) onBytes(r.value.length);
          return pump();
        });
      }
      return pump();
    }, function (e) {
      throw new Error(name + ' could not be fetched (' + e.message + '). Check the connection and reload.');
    }).then(function (buf) {
      if (buf.byteLength !== f.size)
        throw new Error(name + ' is damaged: ' + buf.byteLength + ' bytes instead of ' + f.size + '.');
      if (!(window.crypto && crypto.subtle)) return buf;
      return crypto.subtle.digest('SHA-256', buf).then(function (d) {
        var hex = Array.from(new Uint8Array(d)).map(function (b) { return b.toString(16).padStart(2, '0'); }).join('');
        if (hex !== f.sha256) throw new Error(name + ' is damaged (its checksum does not match).');
        return buf;
      });
    });
  }

  // The program, compiled while it streams in where the browser can, else
  // once it is in; either way only once its bytes have been checked.
  function fetchProgram(onBytes) {
    var streaming = null;
    var canStream = WebAssembly.compileStreaming && typeof Response === 'function';
    var bytes = fetchFile('velkoda.wasm', onBytes, canStream ? function (copy) {
      streaming = WebAssembly.compileStreaming(new Response(copy, { headers: { 'Content-Type': 'application/wasm' } }));
      streaming.catch(function () {}); // a refusal falls back to compiling the checked bytes
    } : null);
    return bytes.then(function (buf) {
      var compile = function () { return WebAssembly.compile(buf); };
      return (streaming ? streaming.catch(compile) : compile()).then(function (m) {
        marks.compiled = performance.now();
        return m;
      }, function (e) {
        throw new Error('velkoda.wasm cannot be compiled by this browser (' + e.message + ').');
      });
    });
  }

  // --- the packs ------------------------------------------------------
  var packs = {};       // name -> { in, failed, failedAt, promise }
  var firstScreen = {}; // the packs the first frame needs
  var bitmaps = {};     // a picture's name -> its decoded bitmap, until the game takes it
  var queuedFiles = []; // files that came before the game's file system was up
  var filesUp = false;

  function putFiles(list) {
    if (!filesUp) { queuedFiles = queuedFiles.concat(list); return; }
    list.forEach(function (f) {
      var path = '/assets/' + f[0];
      Module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      Module.FS.writeFile(path, f[1], { canOwn: true });
    });
  }

  // A picture as the browser's decoder makes it: alpha premultiplied, the
  // colours as they are (the game blends them so).
  function decodePicture(entry, bytes) {
    var blob = new Blob([bytes], { type: entry.picture });
    var decoded = window.createImageBitmap
      ? createImageBitmap(blob, { premultiplyAlpha: 'premultiply', colorSpaceConversion: 'none' })
      : new Promise(function (resolve, reject) { // browsers without bitmaps: an image (the upload premultiplies)
        var img = new Image();
        var url = URL.createObjectURL(blob);
        img.onload = function () { URL.revokeObjectURL(url); resolve(img); };
        img.onerror = function () { URL.revokeObjectURL(url); reject(new Error('not a picture')); };
        img.src = url;
      });
    return decoded.then(function (b) { bitmaps[entry.path] = b; }, function (e) {
      throw new Error(entry.path + ' cannot be decoded by this browser (' + (e && e.message || e) + ').');
    });
  }

  // A pack that failed is fetched again when the game asks for it a few
  // seconds later (a network that came back), and says so each time.
  var kRetryMs = 5000;

  function loadPack(name, onBytes) {
    var old = packs[name];
    if (old && !(old.failed && performance.now() - old.failedAt > kRetryMs)) return old.promise;
    var pack = packs[name] = { in: false, failed: false };
    var listed = BUILD.packs[name];
    pack.promise = fetchFile(listed.file, onBytes).then(function (buf) {
      var bytes = new Uint8Array(buf), files = [], decodes = [];
      listed.entries.forEach(function (e) {
        var part = bytes.subarray(e.offset, e.offset + e.size);
        if (e.picture) decodes.push(decodePicture(e, part));
        else files.push([e.path, part]);
      });
      putFiles(files);
      return Promise.all(decodes);
    }).then(function () {
      pack.in = true;
      marks['pack ' + name] = performance.now();
    }, function (e) {
      pack.failed = true;
      pack.failedAt = performance.now();
      // Before the first frame the start says so on its cover; a pack that
      // streams in later is named over the game, which waits for it.
      if (!firstScreen[name]) page.notify('Part of the game could not be loaded: ' + e.message);
      throw e;
    });
    return pack.promise;
  }

  var packNames = Object.keys(BUILD.packs || {});
  var packOf = {}; // each file's pack
  packNames.forEach(function (n) {
    BUILD.packs[n].entries.forEach(function (e) { packOf[e.path] = n; });
  });
  var whenIs = function (when) { return packNames.filter(function (n) { return BUILD.packs[n].when === when; }); };
  // What a scene the list does not name shows: everything but online play.
  var localPacks = whenIs('start').concat(whenIs('splash'));
  var packsOf = function (scene) { return BUILD.scenes[scene] || localPacks; };

  // The game asks before it loads a scene, every frame until it may.
  function sceneReady(scene) {
    var ready = true;
    packsOf(scene).forEach(function (n) {
      if (packs[n] && packs[n].in) return;
      ready = false;
      loadPack(n).catch(function () {});
    });
    if (!ready && marks['waiting ' + scene] === undefined) marks['waiting ' + scene] = performance.now();
    return ready ? 1 : 0;
  }

  // The game's pictures: the decoded bitmap, once (the game keeps its
  // texture); a picture of a pack not yet in is still coming.
  var pictures = {
    take: function (name) {
      var b = bitmaps[name];
      delete bitmaps[name];
      return b || null;
    },
    coming: function (name) {
      var n = packOf[name], p = n && packs[n];
      return !!n && !(p && (p.in || p.failed));
    }
  };

  // --- the start ------------------------------------------------------
  function start() {
    if (!BUILD) return page.fail('This page is not a built game', 'Build it with scripts/build-web and serve build/web/site.');
    // A browser without WebGL 2, or one that will not make a context (a
    // blocked graphics driver), is told at once, before any download; one
    // whose context fails later still is told when the game asks for it.
    if (!canDrawWebGL2()) return page.fail(noWebGL2Title, noWebGL2);

    // ?scene=NAME starts in that scene instead of the splash (for testing).
    var scene = new URLSearchParams(location.search).get('scene');
    var first = packsOf(scene || 'Splash');
    first.forEach(function (n) { firstScreen[n] = true; });
    var names = ['velkoda.js', 'velkoda.wasm'].concat(first.map(function (n) { return BUILD.packs[n].file; }));
    var total = names.reduce(function (s, n) { return s + BUILD.files[n].size; }, 0), got = 0;
    var onBytes = function (n) {
      got += n;
      page.progress('Loading… ' + Math.round(got / total * 100) + '%', got / total);
    };
    var program = fetchFile('velkoda.js', onBytes);
    var wasm = fetchProgram(onBytes);
    program.then(function () { marks['velkoda.js'] = performance.now(); }, function () {});
    var firstPacks = Promise.all(first.map(function (n) { return loadPack(n, onBytes); }));
    Promise.all([program, wasm, firstPacks]).then(function (r) {
      if (page.failed()) return;
      page.progress('Starting…', 1);
      run(r[0], r[1], scene);
      // The rest streams in while the first screen shows, one pack after
      // the other in their order, so that the menu's come first.
      var rest = whenIs('splash').reduce(function (chain, n) {
        return chain.then(function () { return loadPack(n); });
      }, Promise.resolve()).catch(function () {});
      // The offline copy is made once the first frame is drawn and these
      // packs are in the browser's cache, so that nothing comes twice.
      Promise.all([rest, firstFrame]).then(function () {
        if (window.velkodaShell) velkodaShell.started();
      });
    }).catch(function (e) {
      page.fail('The game could not be loaded', e.message);
    });
  }

  var shownFirstFrame;
  var firstFrame = new Promise(function (resolve) { shownFirstFrame = resolve; });

  function run(jsBuf, wasmModule, scene) {
    var canvas = document.getElementById('canvas');
    canvas.addEventListener('webglcontextlost', function (e) {
      e.preventDefault();
      page.fail('The graphics stopped', 'The browser took the WebGL context away. Reload the page to play on.');
    });
    window.Module = {
      canvas: canvas,
      arguments: scene ? ['--scene', scene] : [],
      velkodaClips: BUILD.clips,
      velkodaAssets: { sceneReady: sceneReady },
      velkodaPictures: pictures,
      velkodaPage: {
        storageRefused: function (why) {
          console.warn('velkoda: no storage: ' + why);
          page.notify('This browser does not keep data for this page (private browsing?): ' +
                      'your profile will not be kept after this visit.');
        },
        stored: function () { page.lastStored = Date.now(); },
        // The game could not make its WebGL 2 context (a blocked graphics driver).
        noWebGL2: function () { page.fail(noWebGL2Title, noWebGL2); },
        // The game closed itself (the back key on the table): offer a new start.
        ended: function () { page.ended(); }
      },
      locateFile: function (path) {
        return BUILD.files[path] ? BUILD.files[path].url : path;
      },
      // The files that came before the file system was up go in before main().
      preRun: [function () {
        filesUp = true;
        putFiles(queuedFiles);
        queuedFiles = [];
      }],
      instantiateWasm: function (imports, done) {
        WebAssembly.instantiate(wasmModule, imports).then(function (instance) { done(instance, wasmModule); },
          function (e) { page.fail('The game could not be started', 'velkoda.wasm: ' + e.message); });
        return {};
      },
      postMainLoop: function () {
        if (page.firstFrame !== null) return;
        page.firstFrame = performance.now();
        page.shown();
        shownFirstFrame();
        console.log('velkoda: first frame ' + Math.round(page.firstFrame) + ' ms after navigation');
      },
      onRuntimeInitialized: function () { marks.runtime = performance.now(); },
      print: function (t) { console.log(t); },
      printErr: function (t) { console.warn(t); },
      onAbort: function (what) { page.fail('The game stopped', String(what)); }
    };
    var url = URL.createObjectURL(new Blob([jsBuf], { type: 'text/javascript' }));
    var script = document.createElement('script');
    script.src = url;
    script.onerror = function () { page.fail('The game could not be started', 'velkoda.js would not run.'); };
    document.body.appendChild(script);
  }

  // The test hook's timings: the first drawn frame, the last stored
  // profile, when each step of the start was done (ms after navigation) and
  // the packs of a local game still on their way.
  window.velkodaTiming = function () {
    return { firstFrame: page.firstFrame, stored: page.lastStored || null, marks: marks,
      pending: localPacks.filter(function (n) { return !(packs[n] && packs[n].in); }) };
  };

  start();
})();
