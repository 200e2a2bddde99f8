// Runs before the program's main (emscripten's pre-run hooks): the folders the page's run
// writes in. The runner opens its store file, /save/runner.db, only after these hooks.
Module['preRun'] = Module['preRun'] || [];

// Saved progress lives in /save: the one place to mount a persistent file system there (and to
// hold the start until it has been read, with addRunDependency / removeRunDependency). Until
// then it is in memory only, and a reload starts afresh.
function runnerMountSave() {
  FS.mkdir('/save');
}

Module['preRun'].push(runnerMountSave);
Module['preRun'].push(function () {
  FS.mkdir('/run');  // the run's trace (window.runnerTest.events)
});
