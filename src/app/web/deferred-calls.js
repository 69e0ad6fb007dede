// The browser's side of the program's event loop. Qt's event dispatcher, when
// it finds no event loop suspended, hands the pending events to a call of its
// own made from the browser (emscripten_async_call). But an event loop may be
// suspended, or about to be resumed, all the same (asyncify keeps the stack
// of a dialog's loop, or of a run waiting for the next frame, while the
// browser works): events handled in such a call run on a second stack beside
// it, and a modal window opened from there never answers. So that call waits
// while a suspended stack is kept; the loop, once resumed, handles the events
// itself, and the call then finds nothing left, or runs when the program has
// gone back to the browser for good.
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
});
