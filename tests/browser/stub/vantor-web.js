// Stands in for the web program in the suite's own tests: what the page sees of emscripten's
// glue (the code fetched through instantiateWasm, the packed data's progress, the runtime's
// start, the main loop's frames, the exported functions), recording what the page calls.
'use strict';
(function () {
  const M = window.Module;
  const calls = [];
  window.StubProgram = {calls};
  // As the program's glue offers them: the clipboard through functions on Module, WebGL's
  // readiness through the C function itself.
  M._SceneControllerWebGlIsReady = () => calls.push(['WebGlIsReady', M.ctx ? 'with context' : 'no context']);
  M.vantorClipboardReceived = (text) => calls.push(['ClipboardReceived', text]);
  M.vantorClipboardErrorReceived = (text) => calls.push(['ClipboardErrorReceived', text]);
  M.instantiateWasm({}, () => {
    M.setStatus('Downloading data... (50/100)');
    M.setStatus('Downloading data... (100/100)');
    M.monitorRunDependencies(0);
    M.onRuntimeInitialized();
    let gl = null;
    function frame() {
      // The program makes its context in its first frame, as SDL does when it opens its window.
      if (!gl) {
        gl = M.canvas.getContext('webgl', {alpha: false});
        M.ctx = gl;
      }
      gl.clearColor(0.2, 0.4, 0.8, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      M.postMainLoop();
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  });
})();
