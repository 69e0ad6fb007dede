// The browser's side of the program's event loop. While an event loop is
// suspended (asyncify keeps the stack of a dialog's loop, or of a run waiting
// for the next frame, while the browser works), nothing of the program may
// run on a second stack beside it: a modal window opened from there would
// suspend a second time and never answer, and the kept stack would be lost.
//
// Qt's event dispatcher, when it finds no event loop suspended, hands the
// pending events to a call of its own made from the browser
// (emscripten_async_call): that call waits while a suspended stack is kept;
// the loop, once resumed, handles the events itself, and the call then finds
// nothing left, or runs when the program has gone back to the browser for
// good.
//
// Qt's timers fire from the browser too (emscripten_set_timeout), and the
// dispatcher then runs them at once, whatever is suspended. A timeout that
// comes while a stack is kept wakes the suspended loop instead, which takes
// it as it wakes (wr_take_deferred_timeout, in src/app/web/Platform.cpp); if
// the loop ends first, it runs once nothing is suspended.
addToLibrary({
  emscripten_async_call__deps: ['$safeSetTimeout', '$safeRequestAnimationFrame'],
  emscripten_async_call: (func, arg, millis) => {
    function wrapper() {
      if (Asyncify.currData) {
        safeSetTimeout(wrapper, 4);
        return;
      }
      {{{ makeDynCall('vp', 'func') }}}(arg);
    }
    if (millis >= 0)
      safeSetTimeout(wrapper, millis);
    else
      safeRequestAnimationFrame(wrapper);
  },

  // The timeouts set and not yet run, by id; those that came while a stack
  // was kept, in the order they came.
  $wrTimeouts: {set: {}, due: [], next: 1},

  emscripten_set_timeout__deps: ['$safeSetTimeout', '$wrTimeouts', 'wr_wake_event_loop'],
  emscripten_set_timeout: (cb, msecs, userData) => {
    const id = wrTimeouts.next++;
    const timeout = {cb, userData, handle: 0};
    function fire() {
      if (!(id in wrTimeouts.set))
        return;
      if (Asyncify.currData) {
        if (!wrTimeouts.due.includes(id)) {
          wrTimeouts.due.push(id);
          _wr_wake_event_loop();
        }
        timeout.handle = safeSetTimeout(fire, 4);
        return;
      }
      delete wrTimeouts.set[id];
      wrTimeouts.due = wrTimeouts.due.filter(d => d !== id);
      {{{ makeDynCall('vp', 'cb') }}}(userData);
    }
    wrTimeouts.set[id] = timeout;
    timeout.handle = safeSetTimeout(fire, msecs);
    return id;
  },

  emscripten_clear_timeout__deps: ['$wrTimeouts'],
  emscripten_clear_timeout: id => {
    const timeout = wrTimeouts.set[id];
    if (!timeout)
      return;
    clearTimeout(timeout.handle);
    delete wrTimeouts.set[id];
    wrTimeouts.due = wrTimeouts.due.filter(d => d !== id);
  },

  // Whether an event loop's stack is kept now, suspended.
  wr_stack_kept: () => Asyncify.currData ? 1 : 0,

  // The first timeout that came while a stack was kept, taken off the list:
  // its callback and argument, for the loop that has woken to run it.
  wr_take_deferred_timeout__deps: ['$wrTimeouts'],
  wr_take_deferred_timeout: (cbOut, userDataOut) => {
    const id = wrTimeouts.due.shift();
    if (id === undefined)
      return 0;
    const timeout = wrTimeouts.set[id];
    delete wrTimeouts.set[id];
    clearTimeout(timeout.handle);
    {{{ makeSetValue('cbOut', 0, 'timeout.cb', '*') }}};
    {{{ makeSetValue('userDataOut', 0, 'timeout.userData', '*') }}};
    return 1;
  },
});
