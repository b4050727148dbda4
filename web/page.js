// The page around the game: the loading bar, full screen, the messages the game
// sends (web/pre.js, src/app/main_web.cpp), and the save when the page goes.
'use strict';

(function () {
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var statusText = document.getElementById('status');
  var barFill = document.getElementById('bar-fill');
  var message = document.getElementById('message');
  var messageText = document.getElementById('message-text');
  var again = document.getElementById('again');
  var stage = document.getElementById('stage');

  function show(text, offerRestart) {
    loading.hidden = true;
    messageText.textContent = text;
    again.hidden = !offerRestart;
    message.hidden = false;
  }

  if (!window.crossOriginIsolated) {
    // Without it the browser refuses the shared memory the music threads need.
    show('This page must be served with cross-origin isolation (scripts/web serve does that).', false);
  }

  window.Module = {
    canvas: canvas,
    // "Downloading data... (12345/67890)" while the asset set arrives.
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) {
        var part = Number(m[1]) / Number(m[2]);
        Module.nimbrelLoaded = part;
        barFill.style.width = (100 * part).toFixed(1) + '%';
        statusText.textContent = 'Loading the game data… ' + Math.floor(100 * part) + '%';
      } else if (text) {
        statusText.textContent = text;
      }
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // What the program reports: started, quit, error, storage.
    nimbrelEvent: function (what, text) {
      if (what === 'started') {
        Module.nimbrelStarted = true;
        loading.hidden = true;
        canvas.focus();
      } else if (what === 'quit') {
        show('The game has closed.', true);
      } else if (what === 'error') {
        show('The game could not start: ' + text, false);
      } else if (what === 'storage') {
        var note = document.getElementById('storage-note');
        note.textContent = text;
        note.hidden = false;
      }
      document.dispatchEvent(new CustomEvent('nimbrel', { detail: { what: what, text: text } }));
    },
    onAbort: function (what) {
      show('The game stopped: ' + what, true);
    },
  };

  again.addEventListener('click', function () { location.reload(); });

  // Full screen keeps Escape for the game where the browser lets a page have it
  // (holding Escape still leaves full screen there); elsewhere Escape leaves
  // full screen first.
  document.getElementById('fullscreen').addEventListener('click', function () {
    var request = stage.requestFullscreen || stage.webkitRequestFullscreen;
    if (!request) return;
    request.call(stage).then(function () {
      canvas.focus();
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
    }, function () {});
  });

  // Closing or hiding the tab is closing the window: the files are saved then.
  function save() {
    if (Module._nimbrel_web_save) Module._nimbrel_web_save();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') save();
  });
  window.addEventListener('pagehide', save);
})();
