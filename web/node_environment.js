// Run under node, a program sees the environment node was started with
// (emscripten's runtime otherwise shows a fixed one of its own). The runtime
// writes each value a character a byte, so a value goes in as its UTF-8
// bytes, one character each.
// It also gets node's umask: emscripten's C library starts with 0777, so a
// file made with "0666 less the umask" would get no permission at all.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in ENV) delete ENV[name];
  for (var name in process.env) ENV[name] = Buffer.from(process.env[name], 'utf8').toString('latin1');
  var mask = process.umask(0);
  process.umask(mask);
  Module['_umask'](mask);
});
