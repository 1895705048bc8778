// The app data folder in the browser's storage: an IDBFS mount, loaded before
// the game starts and copied back after every write the game makes (one copy
// at a time; writes during a copy get one more copy after it). A browser that
// refuses storage (private mode) still plays, with a notice on the page.
Module.velkodaStorage = {
  busy: false,
  again: false,
  kept: false,
  mount: function (dir) {
    var self = this;
    var done = function (kept, why) {
      self.kept = kept;
      if (!kept && Module.velkodaPage) Module.velkodaPage.storageRefused(why);
      Module._velkoda_storage_ready(kept ? 1 : 0);
    };
    try {
      FS.mkdirTree(dir);
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      return done(false, String(e));
    }
    FS.syncfs(true, function (err) {
      if (err) {
        // Play on in memory: the mount stays, it just is never copied back.
        return done(false, String(err && err.message || err));
      }
      done(true);
    });
  },
  flush: function () {
    var self = this;
    if (!self.kept) return;
    if (self.busy) { self.again = true; return; }
    self.busy = true;
    FS.syncfs(false, function (err) {
      self.busy = false;
      if (err) console.warn('velkoda: the profile could not be stored: ' + err);
      if (self.again) { self.again = false; self.flush(); }
      if (!self.busy && Module.velkodaPage) Module.velkodaPage.stored();
    });
  }
};
