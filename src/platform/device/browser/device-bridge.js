// The page side of the browser's window device (BrowserWindowDevice.cpp).
// Sections:
//   gestures      what a tap allows: the motion permission (asked inside the
//                 tap, asked again after a failed ask), sound, fullscreen on
//                 a phone
//   history       one history entry per step of the game's screens, so back,
//                 forward and an edge swipe walk them; back is the back key
//   keyboard      the phone's keyboard through a hidden input: text from input
//                 and composition events, Backspace from deletions
//   screen        the canvas in whole pixels covering the viewport (a portrait
//                 column on a computer), the safe-area insets, the orientation
//                 lock, the wake lock, vibration, sound paused while hidden
Module.velkodaDevice = (function () {
  var dev = { motion: null, backPresses: 0, forward: null, insets: [0, 0, 0, 0] };
  var phone = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
  dev.phone = phone;

  // --- gestures -------------------------------------------------------------

  function onMotion(e) {
    var a = e.accelerationIncludingGravity;
    if (!a || a.x === null || a.y === null || a.z === null) return;
    // m/s² on the axes Android's accelerometer uses (and SDL reports).
    dev.motion = [a.x, a.y, a.z];
  }
  function listenMotion() {
    if (dev.listening) return;
    dev.listening = true;
    window.addEventListener('devicemotion', onMotion);
  }
  var needsPermission = typeof DeviceMotionEvent !== 'undefined' &&
    typeof DeviceMotionEvent.requestPermission === 'function';
  if (typeof DeviceMotionEvent !== 'undefined' && !needsPermission) listenMotion();

  // 'ask' until asked; 'asking' while the browser decides; 'granted' or
  // 'denied' for good; a failed ask (no user activation, an error) asks again
  // on the next tap.
  dev.motionPermission = needsPermission ? 'ask' : 'none';
  function askMotion() {
    if (dev.motionPermission !== 'ask') return;
    dev.motionPermission = 'asking';
    var asked;
    try {
      asked = DeviceMotionEvent.requestPermission();
    } catch (e) {
      dev.motionPermission = 'ask';
      return;
    }
    Promise.resolve(asked).then(function (state) {
      dev.motionPermission = state === 'granted' ? 'granted' : 'denied';
      if (state === 'granted') listenMotion();
    }, function () {
      dev.motionPermission = 'ask';
    });
  }

  function audioContext() {
    var sdl = Module.SDL2;
    return sdl && sdl.audioContext;
  }
  function resumeAudio() {
    var ctx = audioContext();
    if (ctx && ctx.state === 'suspended' && document.visibilityState === 'visible') ctx.resume();
  }

  // A phone's browser gives the game the whole screen on the first tap where
  // it allows that (Android); an installed app has it already.
  function standalone() {
    return typeof matchMedia === 'function' && (matchMedia('(display-mode: standalone)').matches ||
      matchMedia('(display-mode: fullscreen)').matches);
  }
  function fullscreen() {
    var el = document.documentElement;
    if (!phone || standalone() || !document.fullscreenEnabled || document.fullscreenElement || !el.requestFullscreen)
      return Promise.resolve(!!document.fullscreenElement);
    try {
      return el.requestFullscreen({ navigationUI: 'hide' }).then(function () { return true; },
        function () { return false; });
    } catch (e) {
      return Promise.resolve(false);
    }
  }

  // The events that give the page a user activation: the ones a permission
  // or fullscreen may be asked in (pointerdown is not one of them on a phone).
  function onActivation(e) {
    if (e.type === 'keydown' && e.key === 'Escape') return;
    askMotion();
    resumeAudio();
    if (!dev.tapped) {
      dev.tapped = true;
      fullscreen();
    }
  }
  ['touchend', 'click', 'pointerup', 'keydown'].forEach(function (type) {
    window.addEventListener(type, onActivation, true);
  });

  // --- history --------------------------------------------------------------
  // The game says which step of its screens shows (0 the menu, 1 a screen
  // opened from it, ...); the page keeps as many entries of its own. A back
  // the browser took (the entry went one lower) is a press of the back key; a
  // forward asks for the screen its entry names. The game answers by changing
  // its screen, or not (a back that only closed a panel): two frames after
  // handing one over, the entries follow the game's step again.
  var nav = { depth: 0, want: 0, screen: '', shown: '', moving: false, sinceHanded: 2 };
  function entry(depth, screen) {
    return { velkoda: depth, screen: screen };
  }
  try {
    history.replaceState(entry(0, ''), '');
  } catch (e) {}
  function settle() {
    if (nav.moving) return;
    try {
      if (nav.want > nav.depth) {
        for (var d = nav.depth + 1; d <= nav.want; d++) history.pushState(entry(d, d === nav.want ? nav.screen : ''), '');
        nav.depth = nav.want;
        nav.shown = nav.screen;
      } else if (nav.want < nav.depth) {
        nav.moving = true;
        history.go(nav.want - nav.depth);
      } else if (nav.shown !== nav.screen) {
        history.replaceState(entry(nav.depth, nav.screen), '');
        nav.shown = nav.screen;
      }
    } catch (e) {
      nav.moving = false;
    }
  }
  window.addEventListener('popstate', function (e) {
    var st = e.state;
    var d = st && typeof st.velkoda === 'number' ? st.velkoda : 0;
    nav.shown = st && st.screen || '';
    if (nav.moving) {
      nav.moving = false;
      nav.depth = d;
      return;
    }
    var was = nav.depth;
    nav.depth = d;
    if (d < was) dev.backPresses += was - d;
    else if (d > was) dev.forward = nav.shown;
    nav.sinceHanded = 0;
  });
  dev.navigate = function (depth, screen) {
    nav.want = depth;
    nav.screen = screen;
    if (nav.sinceHanded >= 2 && !dev.backPresses && dev.forward === null) settle();
  };
  dev.takeBackPresses = function () {
    var n = dev.backPresses;
    dev.backPresses = 0;
    if (n) nav.sinceHanded = 0;
    return n;
  };
  dev.takeForward = function () {
    var f = dev.forward;
    dev.forward = null;
    return f === null ? '' : f;
  };
  // After each frame the game drew.
  dev.frameDone = function () {
    if (nav.sinceHanded < 2) nav.sinceHanded++;
    if (nav.sinceHanded < 2) return;
    dev.forward = null; // nobody opened it: the entries go back to the game's step
    if (!dev.backPresses) settle();
  };
  dev.navigation = function () {
    return { depth: nav.depth, want: nav.want, screen: nav.screen };
  };

  // --- keyboard -------------------------------------------------------------
  // A text field took the focus: an off-screen input brings up the phone's
  // keyboard. Keys of a real keyboard reach the game through SDL's key
  // events, which keep them out of the input; a phone's keyboard sends text
  // without key presses (key code 229: input and composition events). The
  // input holds two blanks when idle, so that a Backspace always has
  // something to delete; what changes in it is handed to the game in order
  // (text, Backspace), and it is put back only outside a composition, which
  // the keyboard would otherwise lose along with the next letter.
  var kIdle = '  ';
  var input = null, composing = false, last = kIdle;
  dev.edits = []; // {text: '…'} or {back: n}, in order
  function pushEdit(e) {
    var tail = dev.edits[dev.edits.length - 1];
    if (tail && e.text !== undefined && tail.text !== undefined) tail.text += e.text;
    else if (tail && e.back && tail.back) tail.back += e.back;
    else dev.edits.push(e);
  }
  function idle() {
    input.value = kIdle;
    last = kIdle;
    try {
      input.setSelectionRange(kIdle.length, kIdle.length);
    } catch (e) {}
  }
  function changed() {
    var now = input.value;
    if (now !== last) {
      var i = 0;
      while (i < now.length && i < last.length && now[i] === last[i]) i++;
      if (last.length > i) pushEdit({ back: last.length - i });
      if (now.length > i) pushEdit({ text: now.slice(i) });
      last = now;
    }
    if (!composing && now !== kIdle) idle();
  }
  dev.keyboard = function (on) {
    if (!input) {
      input = document.createElement('input');
      input.type = 'text';
      input.id = 'velkoda-keyboard';
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.setAttribute('autocapitalize', 'off');
      input.setAttribute('autocorrect', 'off');
      input.setAttribute('aria-hidden', 'true');
      input.style.cssText = 'position:fixed;left:-1000px;top:0;width:10px;height:10px;opacity:0';
      input.addEventListener('compositionstart', function () { composing = true; });
      input.addEventListener('compositionend', function () {
        composing = false;
        changed();
      });
      input.addEventListener('input', function (e) {
        if (e.isComposing === false) composing = false;
        changed();
      });
      document.body.appendChild(input);
      idle();
    }
    if (on) {
      if (!composing) idle();
      input.focus({ preventScroll: true });
    } else {
      input.blur();
      composing = false;
      idle();
    }
  };
  // The text typed since the last call, up to the first Backspace after it.
  dev.takeText = function () {
    var e = dev.edits[0];
    if (!e || e.text === undefined) return '';
    dev.edits.shift();
    return e.text;
  };
  dev.takeBackspaces = function () {
    var e = dev.edits[0];
    if (!e || !e.back) return 0;
    dev.edits.shift();
    return e.back;
  };

  // --- screen ---------------------------------------------------------------

  // The canvas in whole CSS pixels that cover the viewport (WebKit lays out
  // 100vw at fractions of a pixel, and the drawing buffer, rounded down,
  // would leave a strip). On a computer, a column of the orientation the
  // game asks for, as its desktop window would be.
  var canvas = Module.canvas;
  var landscape = false;
  var probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;left:0;top:0;visibility:hidden;pointer-events:none;' +
    'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
  document.body.appendChild(probe);
  function layout() {
    if (!canvas) return;
    var vw = window.innerWidth, vh = window.innerHeight;
    var w = Math.ceil(vw), h = Math.ceil(vh);
    var s = canvas.style;
    if (phone) {
      s.left = '0';
      s.top = '0';
    } else {
      // Standing between 9:21 and 9:16 (16:9 to 21:9 for the clip), as
      // large as fits, centred.
      var lo = landscape ? 16 / 9 : 9 / 21, hi = landscape ? 21 / 9 : 9 / 16;
      if (w / h > hi) w = Math.round(h * hi);
      else if (w / h < lo) h = Math.round(w / lo);
      s.left = Math.floor((vw - w) / 2) + 'px';
      s.top = Math.floor((vh - h) / 2) + 'px';
    }
    s.width = w + 'px';
    s.height = h + 'px';
    var cs = getComputedStyle(probe);
    dev.insets = phone ? [cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft].map(function (v) {
      return parseFloat(v) || 0;
    }) : [0, 0, 0, 0];
  }
  // Before SDL's own resize listener, which reads the canvas size.
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  layout();

  dev.lockOrientation = function (portrait) {
    if (!phone) {
      if (landscape === !portrait) return;
      landscape = !portrait;
      layout();
      window.dispatchEvent(new Event('resize'));
      return;
    }
    var lock = function () {
      try {
        if (screen.orientation && screen.orientation.lock)
          return screen.orientation.lock(portrait ? 'portrait' : 'landscape').catch(function () {});
      } catch (e) {}
    };
    // Browsers lock the orientation only in fullscreen; the tap that opened
    // a landscape screen still allows asking for it.
    if (!portrait) fullscreen().then(lock);
    else if (document.fullscreenElement || standalone()) lock();
  };

  // The screen stays on while the game asks (a table is shown) and the page
  // is seen; the browser lets the lock go when the page is hidden, and it is
  // taken again when the page comes back.
  var wake = { wanted: false, sentinel: null, asking: false };
  function takeWakeLock() {
    if (!wake.wanted || wake.sentinel || wake.asking || document.visibilityState !== 'visible') return;
    if (!navigator.wakeLock || !navigator.wakeLock.request) return;
    wake.asking = true;
    navigator.wakeLock.request('screen').then(function (s) {
      wake.asking = false;
      if (!wake.wanted) {
        s.release();
        return;
      }
      wake.sentinel = s;
      s.addEventListener('release', function () {
        if (wake.sentinel === s) wake.sentinel = null;
      });
    }, function () {
      wake.asking = false;
    });
  }
  dev.keepScreenOn = function (on) {
    wake.wanted = on;
    if (on) {
      takeWakeLock();
    } else if (wake.sentinel) {
      var s = wake.sentinel;
      wake.sentinel = null;
      s.release().catch(function () {});
    }
  };
  dev.screenKeptOn = function () {
    return !!(wake.sentinel && !wake.sentinel.released);
  };

  // A knock felt where the phone can: short pulses, not more than one at a
  // time (six dice landing together are one buzz), after the first tap.
  var lastBuzz = 0;
  dev.vibrate = function (ms) {
    if (!dev.tapped || typeof navigator.vibrate !== 'function' || document.visibilityState !== 'visible') return;
    var now = performance.now();
    if (now - lastBuzz < 60) return;
    lastBuzz = now;
    try {
      navigator.vibrate(ms);
    } catch (e) {}
  };

  // Hidden (another app, the share sheet, a locked screen): the frames stop
  // by themselves (animation frames are not given to hidden pages), the
  // sound is suspended; back in view, it resumes and the wake lock returns.
  dev.visible = document.visibilityState === 'visible';
  document.addEventListener('visibilitychange', function () {
    dev.visible = document.visibilityState === 'visible';
    var ctx = audioContext();
    if (!dev.visible) {
      if (ctx && ctx.state === 'running') ctx.suspend();
    } else {
      resumeAudio();
      takeWakeLock();
    }
  });
  dev.reload = function () {
    location.reload();
  };
  return dev;
})();
