// The page side of the browser's window device (BrowserWindowDevice.cpp):
// device motion, the back navigation, the phone's keyboard, and what needs
// the first user gesture (the motion permission, resuming Web Audio).
Module.velkodaDevice = (function () {
  var dev = { motion: null, backPresses: 0, gestured: false };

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

  // The first tap or key: ask for motion where the browser wants a
  // permission (a refusal keeps tap-to-throw), and let the sound play.
  function firstGesture() {
    if (dev.gestured) return;
    dev.gestured = true;
    if (typeof DeviceMotionEvent !== 'undefined' && typeof DeviceMotionEvent.requestPermission === 'function') {
      DeviceMotionEvent.requestPermission().then(function (state) {
        if (state === 'granted') listenMotion();
      }).catch(function () {});
    }
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  ['pointerdown', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, firstGesture, true);
  });
  // Audio opened after the first gesture starts suspended in some browsers:
  // every gesture retries until it runs.
  ['pointerdown', 'touchend', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function () {
      var sdl = Module.SDL2;
      if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
    }, true);
  });
  if (typeof DeviceMotionEvent !== 'undefined' && typeof DeviceMotionEvent.requestPermission !== 'function')
    listenMotion();

  // The back navigation: one history entry of our own, put back after every
  // back, so each one reaches the game as the back key.
  try {
    history.replaceState({ velkoda: 'base' }, '');
    history.pushState({ velkoda: 'game' }, '');
  } catch (e) {}
  window.addEventListener('popstate', function () {
    dev.backPresses++;
    try { history.pushState({ velkoda: 'game' }, ''); } catch (e) {}
  });
  dev.takeBackPresses = function () {
    var n = dev.backPresses;
    dev.backPresses = 0;
    return n;
  };

  // A text field took the focus: an off-screen input brings up the phone's
  // keyboard. Its keys reach the game through the window's key events, so
  // the input only keeps the keyboard up and is emptied as it fills.
  var input = null;
  dev.keyboard = function (on) {
    if (!input) {
      input = document.createElement('input');
      input.type = 'text';
      input.autocomplete = 'off';
      input.setAttribute('autocapitalize', 'off');
      input.setAttribute('aria-hidden', 'true');
      input.style.cssText = 'position:fixed;left:-1000px;top:0;width:10px;height:10px;opacity:0';
      input.addEventListener('input', function () { input.value = ''; });
      document.body.appendChild(input);
    }
    if (on) input.focus({ preventScroll: true });
    else input.blur();
  };

  dev.lockOrientation = function (portrait) {
    try {
      if (screen.orientation && screen.orientation.lock)
        screen.orientation.lock(portrait ? 'portrait' : 'landscape').catch(function () {});
    } catch (e) {}
  };
  return dev;
})();
