// Run under node, a program sees the environment node was started with
// (emscripten's runtime otherwise shows a fixed one of its own).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in ENV) delete ENV[name];
  for (var name in process.env) ENV[name] = process.env[name];
});
