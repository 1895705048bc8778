// The page side of the browser's video clip (BrowserVideoClip.cpp): one muted
// <video> element per clip, drawn into a canvas to hand the game its pixels.
// The clips are listed in Module.velkodaClips (from the page's asset list):
// the game's path below the assets ("video/tutorial.mp4") → its frame count,
// rate and size, and the served files (VP9 WebM, H.264 MP4), of which the
// first this browser says it can play is taken. A clip none of them suits, or
// whose file the browser cannot load or decode, is marked failed, and the
// game says so instead of showing a black screen.
Module.velkodaVideo = (function () {
  var clips = [];
  var bridge = {};

  bridge.open = function (path) {
    var list = Module.velkodaClips || {};
    var key = Object.keys(list).find(function (k) { return path.endsWith('/' + k) || path === k; });
    if (!key) return -1;
    var info = list[key];
    var v = document.createElement('video');
    v.muted = true;
    v.playsInline = true;
    v.setAttribute('playsinline', '');
    v.preload = 'auto';
    var sources = info.sources || [{ url: info.url, type: 'video/webm' }];
    var chosen = sources.find(function (s) { return v.canPlayType(s.type) !== ''; });
    var canvas = document.createElement('canvas');
    canvas.width = info.width;
    canvas.height = info.height;
    var clip = { v: v, info: info, ctx: canvas.getContext('2d', { willReadFrequently: true }), asked: 0, drawn: -1,
      failed: !chosen, url: chosen ? chosen.url : '' };
    if (chosen) {
      v.addEventListener('error', function () {
        clip.failed = true;
        console.error('velkoda: the clip ' + chosen.url + ' cannot be played (' +
          (v.error ? v.error.code + ' ' + (v.error.message || '') : 'no detail') + ')');
      });
      v.src = chosen.url;
    } else {
      console.error('velkoda: this browser plays none of the clip\'s formats: ' +
        sources.map(function (s) { return s.type; }).join(', '));
    }
    clips.push(clip);
    return clips.length - 1;
  };

  bridge.failed = function (id) {
    return clips[id] && clips[id].failed ? 1 : 0;
  };

  // What the tests look at: which file plays, and whether it failed.
  bridge.state = function () {
    return clips.filter(Boolean).map(function (c) {
      return { url: c.url, failed: c.failed, readyState: c.v.readyState, time: c.v.currentTime };
    });
  };

  bridge.info = function (id, what) {
    var i = clips[id].info;
    return [i.frames, i.fps, i.width, i.height][what];
  };

  bridge.frame = function (id, seconds) {
    var c = clips[id];
    if (!c || c.failed) return null;
    var v = c.v;
    c.asked = performance.now();
    var behind = seconds - v.currentTime;
    if (!v.seeking && Math.abs(behind) > 1) {
      // Far from the time asked for (a seek, a loop, a long pause): jump there.
      v.currentTime = seconds;
    } else if (!v.seeking) {
      // Close: play a little faster or slower until the two clocks agree,
      // which never stalls the picture the way a seek does.
      v.playbackRate = Math.min(2, Math.max(0.5, 1 + behind));
    }
    if (v.paused && !v.ended) {
      var p = v.play();
      if (p && p.catch) p.catch(function () {});
    }
    if (v.readyState < 2) return null; // no picture yet
    c.ctx.drawImage(v, 0, 0, c.info.width, c.info.height);
    return c.ctx.getImageData(0, 0, c.info.width, c.info.height).data;
  };

  bridge.close = function (id) {
    var c = clips[id];
    if (!c) return;
    c.v.pause();
    c.v.removeAttribute('src');
    c.v.load();
    clips[id] = null;
  };

  // The game stopped asking (paused, or the scene went): the element stops too.
  setInterval(function () {
    var now = performance.now();
    clips.forEach(function (c) {
      if (c && !c.v.paused && now - c.asked > 300) c.v.pause();
    });
  }, 250);
  return bridge;
})();
