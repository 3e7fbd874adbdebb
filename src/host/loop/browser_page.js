// The page side of the browser build: the game's command line, sound started by the first
// touch, sound suspended while the tab is hidden, saved pictures offered as downloads, and the
// time of the first frame. The frames themselves are run by the game (browser_loop.cpp).
(function () {
  var params = new URLSearchParams(window.location.search);
  // Only these switches come from the address, each checked here and again by the game.
  var args = ['--data-dir', tossaroSaveFolder, '--gallery', '/pictures'];
  // ?trace: the trace lines (the --trace format) go to the console.
  if (params.has('trace')) args.push('--trace', '/dev/stdout');
  var lang = params.get('lang');
  if (lang && /^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$/.test(lang)) args.push('--lang', lang);
  var scene = params.get('scene');
  if (scene && /^[A-Za-z0-9_]{1,64}$/.test(scene)) args.push('--scene', scene);
  Module['arguments'] = args;
  // The desktop keeps rasterised sprites on disk between runs; here that folder would be
  // memory that lasts only as long as the page, so it stays off.
  Module['preRun'].push(function () {
    ENV['TOSSARO_RASTER_CACHE'] = '';
  });

  var canvas = document.getElementById('canvas');
  Module['canvas'] = canvas;
  var status = document.getElementById('status');
  function show(text) {
    if (!status) return;
    status.textContent = text;
    status.style.display = text ? 'block' : 'none';
  }
  Module['setStatus'] = function (text) {
    show(text ? 'Loading…' : '');
  };
  Module['onAbort'] = function () {
    show('The game stopped with an error. Reload the page to play again.');
  };
  Module['tossaroEnded'] = function () {
    show('The game has ended. Reload the page to play again.');
  };
  Module['onExit'] = function (code) {
    if (code !== 0) show('The game could not start (code ' + code + ').');
  };
  canvas.addEventListener('webglcontextlost', function (e) {
    show('The display was lost. Reload the page to play again.');
    e.preventDefault();
  }, false);

  // Browsers start sound only inside a user gesture; on phones a touch counts as one when it
  // ends, so the context is resumed on every kind of gesture until it runs.
  function audioContext() {
    return Module['SDL2'] && Module['SDL2'].audioContext;
  }
  function resumeAudio() {
    var ctx = audioContext();
    if (ctx && ctx.state === 'suspended' && !document.hidden) ctx.resume();
  }
  ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'].forEach(function (type) {
    document.addEventListener(type, resumeAudio, { capture: true, passive: true });
  });
  // The game stops its frames while the tab is hidden (the browser calls none); the sound
  // that is playing stops with it and goes on when the tab is shown.
  var suspendedByHiding = false;
  document.addEventListener('visibilitychange', function () {
    var ctx = audioContext();
    if (!ctx) return;
    if (document.hidden) {
      if (ctx.state === 'running') {
        suspendedByHiding = true;
        ctx.suspend();
      }
    } else if (suspendedByHiding) {
      suspendedByHiding = false;
      ctx.resume();
    }
  });

  // A picture saved to the gallery becomes a download of the file.
  Module['tossaroDownloads'] = [];
  Module['tossaroDownload'] = function (path) {
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      console.warn('tossaro: the picture ' + path + ' cannot be read for the download');
      return;
    }
    var name = path.substring(path.lastIndexOf('/') + 1);
    var url = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    var link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    Module['tossaroDownloads'].push(name);
  };

  // The time from the page load to the end of the first game frame, in milliseconds.
  Module['tossaroFirstFrame'] = function () {
    var ms = Math.round(performance.now());
    Module['tossaroFirstFrameMs'] = ms;
    console.log('tossaro: first frame ' + ms + ' ms after the page load');
  };
})();
