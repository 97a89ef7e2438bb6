// Run under node, a program sees the environment node was started with
// (emscripten's runtime otherwise shows a fixed one of its own). The runtime
// writes each value a character a byte, so a value goes in as its UTF-8
// bytes, one character each.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in ENV) delete ENV[name];
  for (var name in process.env) ENV[name] = Buffer.from(process.env[name], 'utf8').toString('latin1');
});

// A new file gets 0666 less the umask. Emscripten's C library starts with a
// umask of its own, 0777, under which every file written (a chart) would get
// no permission at all: the program takes the user's, as node has it, before
// main runs.
Module['onRuntimeInitialized'] = function () {
  var mask = process.umask(0);
  process.umask(mask);
  Module['_umask'](mask);
};
