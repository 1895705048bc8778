// The page side of playing without seeing the screen (BrowserWindowDevice.cpp):
//   - a live region (role "log", polite) where each announcement is added
//     as a line, the newest last, so a screen reader speaks it;
//   - the screen's controls as a list of real buttons, each named, laid
//     exactly over the control it stands for but invisible and letting
//     every touch through to the canvas: a screen reader's cursor shows
//     round the right control, and activating one presses it in the game;
//   - when Tab moves the game's focus, the page's focus follows to the
//     control's button, so the screen reader names it;
//   - the system's "reduce motion" setting.
// The canvas itself is hidden from screen readers: it is only a picture.
Module.velkodaAccess = (function () {
  var acc = { pressed: [] };
  var log = null, list = null, buttons = [], focusedId = null;
  var kKeptLines = 12;
  var motionQuery = window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;

  function setUp() {
    if (log) return;
    var style = document.createElement('style');
    style.textContent =
      '.velkoda-unseen{position:fixed;left:0;top:0;width:1px;height:1px;overflow:hidden;' +
      'clip-path:inset(50%);white-space:nowrap}' +
      '#velkoda-controls button{position:fixed;margin:0;padding:0;border:0;background:transparent;' +
      'color:transparent;font-size:1px;pointer-events:none;outline:none;z-index:1}';
    document.head.appendChild(style);
    log = document.createElement('div');
    log.id = 'velkoda-live';
    log.className = 'velkoda-unseen';
    log.setAttribute('role', 'log');
    log.setAttribute('aria-live', 'polite');
    list = document.createElement('div');
    list.id = 'velkoda-controls';
    list.setAttribute('role', 'group');
    list.setAttribute('aria-label', 'Velkoda');
    document.body.appendChild(log);
    document.body.appendChild(list);
    var canvas = document.getElementById('canvas');
    if (canvas) canvas.setAttribute('aria-hidden', 'true');
  }

  acc.announce = function (text) {
    setUp();
    var line = document.createElement('p');
    line.textContent = text;
    log.appendChild(line);
    while (log.childNodes.length > kKeptLines) log.removeChild(log.firstChild);
  };

  // The list, one control at a time between begin and end.
  var next = [];
  acc.begin = function () { next = []; };
  acc.add = function (c) { next.push(c); };
  acc.end = function () {
    setUp();
    while (buttons.length > next.length) list.removeChild(buttons.pop());
    while (buttons.length < next.length) {
      var b = document.createElement('button');
      b.type = 'button';
      b.tabIndex = -1; // Tab is the game's: its focus ring moves, and this follows
      b.addEventListener('click', function (e) {
        e.preventDefault();
        acc.pressed.push(Number(this.dataset.id));
      });
      list.appendChild(b);
      buttons.push(b);
    }
    var focused = null;
    // The controls' places are the canvas's; on a computer the canvas is a
    // column in the middle of the window.
    var canvas = document.getElementById('canvas');
    var at = canvas ? canvas.getBoundingClientRect() : { left: 0, top: 0 };
    next.forEach(function (c, i) {
      var b = buttons[i];
      b.dataset.id = String(c.id);
      b.textContent = c.label;
      b.disabled = !c.enabled;
      var name = c.label;
      if (c.role === 'textbox') name += ', text field' + (c.value ? ': ' + c.value : ', empty');
      if (c.role === 'slider') name += ', ' + c.value;
      b.setAttribute('aria-label', name);
      if (c.role === 'switch') b.setAttribute('aria-pressed', c.on ? 'true' : 'false');
      else b.removeAttribute('aria-pressed');
      b.style.left = at.left + c.x + 'px';
      b.style.top = at.top + c.y + 'px';
      b.style.width = c.w + 'px';
      b.style.height = c.h + 'px';
      if (c.focused) focused = b;
    });
    // The page's focus follows the game's, unless a text field's own input
    // has it (the phone's keyboard hangs on that).
    var id = focused ? focused.dataset.id : null;
    if (id !== focusedId) {
      focusedId = id;
      var active = document.activeElement;
      var free = !active || active === document.body || active.tagName === 'CANVAS' || list.contains(active);
      if (focused && free) focused.focus({ preventScroll: true });
    }
  };

  acc.takePressed = function () {
    var p = acc.pressed;
    acc.pressed = [];
    return p;
  };
  acc.reducedMotion = function () { return !!(motionQuery && motionQuery.matches); };
  return acc;
})();
