// The browser build's save folder (its settings database): a folder kept in the browser's
// IndexedDB. It is read back before the game starts; Module.tossaroPersist (which every commit
// of the database calls, see database.cpp) copies it back to IndexedDB once the write has
// returned, one copy at a time, a further one queued while one is under way.
var tossaroSaveFolder = '/save';
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir(tossaroSaveFolder);
  FS.mount(IDBFS, {}, tossaroSaveFolder);
  addRunDependency('tossaro-save');
  FS.syncfs(true, function (err) {
    if (err) console.warn('tossaro: the saved progress cannot be read (' + err + '); it starts afresh');
    removeRunDependency('tossaro-save');
  });
});

(function () {
  var scheduled = false; // a copy is due on the next turn of the page's loop
  var running = false; // a copy is under way
  var again = false; // a write came in while it was
  Module['tossaroPendingSaves'] = 0; // copies asked for and not yet finished (the tests wait on it)

  function copy() {
    running = true;
    again = false;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.warn('tossaro: the progress could not be saved in the browser (' + err + ')');
      if (again) {
        copy();
      } else {
        Module['tossaroPendingSaves'] = 0;
      }
    });
  }

  Module['tossaroPersist'] = function () {
    Module['tossaroPendingSaves'] = 1;
    if (running) {
      again = true;
      return;
    }
    if (scheduled) return;
    scheduled = true;
    setTimeout(function () {
      scheduled = false;
      if (running) again = true;
      else copy();
    }, 0);
  };
})();
