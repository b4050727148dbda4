// Runs inside the program before it starts: the player's files in IndexedDB.
//
// IDBFS is mounted on /persist and filled from the database before main runs;
// the game copies every file it replaces there (src/platform/web/web_saves.cpp)
// and asks for a sync. A sync writes everything changed since the last one in a
// single IndexedDB transaction: the database commits it entirely or not at all,
// so a reload in the middle of one keeps the files as they were before it.
// One sync runs at a time; a request during one runs another after it.

if (typeof ENVIRONMENT_IS_PTHREAD === 'undefined' || !ENVIRONMENT_IS_PTHREAD) {
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    FS.mkdir('/persist');
    FS.mount(IDBFS, {}, '/persist');
    addRunDependency('nimbrel-saves');
    FS.syncfs(true, function (err) {
      if (err) nimbrelStorageProblem('The browser gives this page no storage: settings and rankings will not be kept.', err);
      removeRunDependency('nimbrel-saves');
    });
  });

  var nimbrelSyncing = false;
  var nimbrelSyncAgain = false;
  Module['nimbrelSyncsDone'] = 0;

  Module['nimbrelSync'] = function () {
    if (nimbrelSyncing) {
      nimbrelSyncAgain = true;
      return;
    }
    nimbrelSyncing = true;
    FS.syncfs(false, function (err) {
      nimbrelSyncing = false;
      if (err) nimbrelStorageProblem('Saving to the browser\'s storage failed: the last change may not be kept.', err);
      else Module['nimbrelSyncsDone']++;
      if (nimbrelSyncAgain) {
        nimbrelSyncAgain = false;
        Module['nimbrelSync']();
      }
    });
  };

  // True while a save has not yet reached the database.
  Module['nimbrelSyncPending'] = function () {
    return nimbrelSyncing || nimbrelSyncAgain;
  };

  function nimbrelStorageProblem(text, err) {
    console.error('nimbrel: ' + text + ' (' + err + ')');
    if (Module['nimbrelEvent']) Module['nimbrelEvent']('storage', text);
  }
}
