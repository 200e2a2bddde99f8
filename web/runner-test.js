// window.runnerTest: what a browser test reads of the running game. Read only (nothing here
// changes the game), so the page carries it in production too.
//   events()     the run's trace events so far, as objects: the lines the headless runner's
//                trace writes ({"t": game seconds, "event": name, ...})
//   uiRect(name) where the UI object `name` (an object's name, or a path "A/B/C" from a scene
//                root) is drawn, {x, y, width, height} in the page's CSS pixels; null when it
//                is not drawn (inactive, in a hidden canvas) or does not exist
//   state()      {ready, running, frame, gameSeconds, paused, hidden, level, storedLevel,
//                firstFrameDrawn, pixelWidth, pixelHeight, cssWidth, cssHeight}: `level` is
//                the level of the last level_load event (the one playing), `storedLevel` the
//                store's CurrentLevel (the next one, once a win popup has shown)
(function () {
  var ready = false;
  var parsedUpTo = 0;
  var events = [];

  Module['postRun'] = Module['postRun'] || [];
  Module['postRun'].push(function () { ready = true; });

  function readEvents() {
    if (!ready) return events;
    var text;
    try {
      text = FS.readFile(UTF8ToString(Module['_runner_test_trace_file']()), { encoding: 'utf8' });
    } catch (missing) {
      return events;
    }
    // The trace only grows: parse what is new, up to its last whole line.
    if (text.length < parsedUpTo) {
      parsedUpTo = 0;
      events = [];
    }
    var end = text.lastIndexOf('\n') + 1;
    if (end > parsedUpTo) {
      text.slice(parsedUpTo, end).split('\n').forEach(function (line) {
        if (line) events.push(JSON.parse(line));
      });
      parsedUpTo = end;
    }
    return events;
  }

  window.runnerTest = {
    events: function () {
      return readEvents().slice();
    },
    uiRect: function (name) {
      if (!ready) return null;
      return JSON.parse(ccall('runner_test_ui_rect', 'string', ['string'], [String(name)]));
    },
    state: function () {
      if (!ready) return { ready: false, running: false, firstFrameDrawn: false };
      var state = JSON.parse(UTF8ToString(Module['_runner_test_state']()));
      state.ready = true;
      state.level = null;
      var all = readEvents();
      for (var i = all.length - 1; i >= 0; --i) {
        if (all[i].event === 'level_load') {
          state.level = all[i].level;
          break;
        }
      }
      return state;
    }
  };
})();
