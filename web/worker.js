// The page's Worker: dishpoint's core, run off the page's thread so that a
// long run (a catalogue of 10,000 element sets read) never stops the page.
// Its source follows the module's script (createDishpoint) and its
// WebAssembly (dishpointWasm, gzip-compressed and base64-encoded) in one
// blob that the page starts.
// Messages in: { id, type, ... }; each is answered by { id, ... } or
// { id, failure }.
//   start                     loads the core
//   run { args[, input] }     one command line, run in the kept file's folder,
//                             `input` (text) its standard input:
//                             { status, out, err }
//   sun { latitude, longitude, height, seconds }
//                             the Sun from the site (degrees, metres) at the
//                             instant (Unix seconds): { azimuth, elevation }
//   top { distance, height }  the elevation of an obstacle's top: { elevation }
//   keep { name, file }       checks an element file (a Blob) with the core and,
//                             if it holds geosynchronous objects, keeps it in
//                             place of the last one: { kept, err, names }
//   forget                    removes the kept file
'use strict';

let core = null;
const encoder = new TextEncoder();
const decoder = new TextDecoder();
// The kept file lives in /kept under the name the user picked, so that the
// core's messages name it as the user knows it; a file on trial in /trial.
const kept = '/kept';
const trial = '/trial';

async function start() {
  const packed = Uint8Array.from(atob(dishpointWasm), (c) => c.charCodeAt(0));
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  const wasmBinary = new Uint8Array(await new Response(stream).arrayBuffer());
  core = await createDishpoint({ wasmBinary, print: () => {}, printErr: () => {} });
  core.FS.mkdir(kept);
  core.FS.mkdir(trial);
  core.FS.chdir(kept);
  return {};
}

function run(args, folder = kept, input = '') {
  core.FS.chdir(folder);
  try {
    const bytes = encoder.encode(args.map((arg) => arg + '\0').join(''));
    const given = encoder.encode(input);
    const status = core.ccall('page_run', 'number', ['array', 'number', 'array', 'number'],
                              [bytes, bytes.length, given, given.length]);
    const text = (at, size) => decoder.decode(core.HEAPU8.subarray(at, at + size));
    return { status, out: text(core._page_output(), core._page_output_size()),
             err: text(core._page_error(), core._page_error_size()) };
  } finally {
    core.FS.chdir(kept);
  }
}

function sun({ latitude, longitude, height, seconds }) {
  core._page_sun(latitude, longitude, height, seconds);
  return JSON.parse(decoder.decode(core.HEAPU8.subarray(core._page_output(), core._page_output() + core._page_output_size())));
}

function empty(folder) {
  for (const name of core.FS.readdir(folder)) {
    if (name !== '.' && name !== '..') core.FS.unlink(folder + '/' + name);
  }
}

// The file's name as an operand of --elements: the name picked, unless it
// could be read as something else (standard input, a folder).
function fileName(name) {
  const plain = name.replace(/[/\0]/g, '_');
  return plain === '' || plain === '.' || plain === '..' || plain.startsWith('-') ? './' + (plain || 'elements') : plain;
}

async function keep({ name, file }) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  empty(trial);
  const operand = fileName(name);
  core.FS.writeFile(trial + '/' + operand.replace(/^\.\//, ''), bytes);
  // Stale elements are still elements: the looks warn of their age.
  const list = run(['--list', '--format=json', '--max-age=none', '--elements=' + operand, '0E', '0N'], trial);
  const names = [];
  if (list.status === 0) {
    for (const line of list.out.split('\n')) {
      if (line) names.push(JSON.parse(line).satellite.name);
    }
  }
  if (list.status !== 0 || names.length === 0) {
    empty(trial);
    const err = list.status !== 0 ? list.err.replace(/\nTry 'dishpoint --help'\.\n?$/, '').trim()
                                  : `dishpoint: elements "${operand}": no geosynchronous object in it`;
    return { kept: false, err, names: [] };
  }
  empty(kept);
  core.FS.rename(trial + '/' + operand.replace(/^\.\//, ''), kept + '/' + operand.replace(/^\.\//, ''));
  return { kept: true, operand, err: '', names };
}

self.onmessage = async (event) => {
  const { id, type } = event.data;
  try {
    let answer;
    if (type === 'start') answer = await start();
    else if (type === 'run') answer = run(event.data.args, kept, event.data.input || '');
    else if (type === 'sun') answer = sun(event.data);
    else if (type === 'top') answer = { elevation: core._page_obstacle_top(event.data.distance, event.data.height) };
    else if (type === 'keep') answer = await keep(event.data);
    else if (type === 'forget') answer = (empty(kept), {});
    else throw new Error('no such request: ' + type);
    self.postMessage({ id, ...answer });
  } catch (error) {
    self.postMessage({ id, failure: String(error && error.stack || error) });
  }
};
