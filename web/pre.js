// Runs before the program's main (emscripten's pre-run hooks): the folders the page's run
// writes in. The runner opens its store file, /save/runner.db, only after these hooks.
Module['preRun'] = Module['preRun'] || [];

// Saved progress lives in /save. The page's persistent folder (runner_browser_persistent_folder
// in app/web/CMakeLists.txt) mounts IndexedDB there after these hooks and holds the start until
// it has been read.
function runnerMountSave() {
  FS.mkdir('/save');
}

Module['preRun'].push(runnerMountSave);
Module['preRun'].push(function () {
  FS.mkdir('/run');  // the run's trace (window.runnerTest.events)
});
