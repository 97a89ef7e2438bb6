// The page's C interface against the native dishpoint: random command lines
// (looks by longitude and by name, each format, the chart, the Sun, obstacles,
// tracks, lists and bad input) run through both. Text and SVG must be the
// same bytes, JSON and CSV the same but for numbers within the cross-build
// tolerance, standard error and exit status the same. Then the two figures
// the camera view asks for beside a command line: the Sun now, checked
// against the instants at which the native program says the Sun stands at a
// satellite's azimuth, and an obstacle's top, against worked cases.
// Usage: node interface_test.mjs MODULE.js NATIVE_DISHPOINT DATA_DIR
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';

const [modulePath, native, dataDir] = process.argv.slice(2);
const createDishpoint = createRequire(import.meta.url)(resolve(modulePath));
const core = await createDishpoint({ print: () => {}, printErr: () => {} });

// The element and horizon files at the same paths inside the module's file
// system as on disk, so that messages naming them agree.
const files = {
  tle: resolve(dataDir, 'elements/geo-sample.tle'),
  json: resolve(dataDir, 'elements/geo-sample.json'),
  horizon: resolve(dataDir, 'horizon/backyard.txt'),
};
for (const path of Object.values(files)) {
  core.FS.mkdirTree(dirname(path));
  core.FS.writeFile(path, readFileSync(path));
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();
function runPage(args, input) {
  const bytes = encoder.encode(args.map((arg) => arg + '\0').join(''));
  const stdin = encoder.encode(input);
  const status = core.ccall('page_run', 'number', ['array', 'number', 'array', 'number'],
                            [bytes, bytes.length, stdin, stdin.length]);
  const text = (at, size) => decoder.decode(core.HEAPU8.slice(at, at + size));
  return { status, out: text(core._page_output(), core._page_output_size()),
           err: text(core._page_error(), core._page_error_size()) };
}
function runNative(args, input) {
  const result = spawnSync(native, args, { input, env: {}, encoding: 'utf8', timeout: 30000 });
  return { status: result.status, out: result.stdout, err: result.stderr };
}

// Numbers agree when within 1e-9 of each other relative to their size, or
// within 1e-10 absolute (angles near 0).
const number = /-?\d+(?:\.\d+)?(?:e[+-]?\d+)?/gi;
function sameWithin(a, b) {
  if (a === b) return true;
  const words = (text) => text.split(number);
  if (words(a).join('|') !== words(b).join('|')) return false;
  const x = a.match(number) || [];
  const y = b.match(number) || [];
  return x.length === y.length && x.every((value, i) => {
    const p = Number(value);
    const q = Number(y[i]);
    return Math.abs(p - q) <= Math.max(1e-9 * Math.max(Math.abs(p), Math.abs(q)), 1e-10);
  });
}

// A deterministic generator (xorshift), so that a failure can be repeated.
let seed = 20261225;
function random() {
  seed ^= seed << 13; seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5; seed >>>= 0;
  return seed / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const uniform = (low, high) => low + (high - low) * random();
const angle = (degrees, positive, negative) =>
  Math.abs(degrees).toFixed(pick([0, 2, 4])) + (degrees >= 0 ? positive : negative);

function commandLine(index) {
  const longitude = uniform(-180, 180);
  const latitude = uniform(-80, 80);
  const site = [angle(longitude, 'E', 'W'), angle(latitude, 'N', 'S')];
  const args = ['--time=2026-12-24T12:00Z'];
  let satellite = angle(longitude + uniform(-70, 70), 'E', 'W');
  let input = '';
  let kind = 'text';
  switch (index % 10) {
    case 0: args.push('--format=json'); kind = 'json'; break;
    case 1: args.push('--svg=-'); kind = 'svg'; break;
    case 2: args.push('-e', pick([files.tle, files.json])); satellite = pick(['SAMPLE STATIONARY', 'SAMPLE INCLINED', '99903', 'SAMPLE']); break;
    case 3: args.push('--sun-bearing'); break;
    case 4: args.push('--obstacle=' + uniform(1, 50).toFixed(1) + ':' + uniform(0, 20).toFixed(1)); break;
    case 5: args.push('-e', files.tle, '--track=6h', '--step=1h', '--beamwidth=2'); satellite = 'SAMPLE INCLINED'; break;
    case 6: args.push('--batch', '--format=csv'); kind = 'csv';
      input = [0, 1, 2].map(() => [angle(uniform(-180, 180), 'E', 'W'), angle(uniform(-180, 180), 'E', 'W'), angle(uniform(-80, 80), 'N', 'S')].join(' ')).join('\n') + '\n12X 1E 1N\n';
      break;
    case 7: args.push('--horizon=' + files.horizon, '--format=json'); kind = 'json'; break;
    case 8: args.push('-e', files.tle, '--list'); break;
    default: satellite = pick(['12X', '', '200E', '19.2E']); args.push(pick(['--mask=95', '--dish=0.6', '--frequency=12', '-H', '--height=20000']));
  }
  if (kind !== 'csv' && !(index % 10 === 8)) args.push(satellite);
  if (kind !== 'csv') args.push(...site);
  return { args, input, kind };
}

let passed = 0;
let failed = 0;
for (let index = 0; index < 200; ++index) {
  const { args, input, kind } = commandLine(index);
  const page = runPage(args, input);
  const want = runNative(args, input);
  const exact = kind === 'text' || kind === 'svg';
  const outputOk = exact ? page.out === want.out : sameWithin(page.out, want.out);
  if (outputOk && page.err === want.err && page.status === want.status) {
    ++passed;
  } else {
    ++failed;
    console.log(`not ok ${index}: dishpoint ${args.join(' ')}`);
    if (!outputOk) console.log(`  output:\n${page.out}\n  native:\n${want.out}`);
    if (page.err !== want.err) console.log(`  error: ${JSON.stringify(page.err)}\n  native: ${JSON.stringify(want.err)}`);
    if (page.status !== want.status) console.log(`  status ${page.status}, native ${want.status}`);
  }
}
function expect(ok, what) {
  if (ok) ++passed; else { ++failed; console.log(`not ok: ${what}`); }
}
// page_sun at each instant the native --sun-bearing gives: the Sun at the
// satellite's azimuth (the instant is printed to the second, in which the
// Sun's azimuth moves under 0.01°), at the elevation printed.
for (const [satellite, longitude, latitude, day] of [['19.2E', -2.24, 53.48, '2026-12-24T12:00Z'],
  ['61W', -3.7, 40.4, '2027-06-21T12:00Z'], ['156E', 151.2, -33.9, '2026-03-20T00:00Z'], ['28.2E', -0.1, 51.5, '2027-03-01T12:00Z']]) {
  const site = [Math.abs(longitude) + (longitude < 0 ? 'W' : 'E'), Math.abs(latitude) + (latitude < 0 ? 'S' : 'N')];
  const look = JSON.parse(runNative(['--time=' + day, '--sun-bearing', '--format=json', satellite, ...site], '').out);
  expect(look.sun_bearing.length > 0, `the native program gives the Sun at ${satellite}'s azimuth from ${site.join(' ')}`);
  for (const at of look.sun_bearing) {
    core._page_sun(latitude, longitude, 0, Date.parse(at.time) / 1000);
    const sun = JSON.parse(decoder.decode(core.HEAPU8.slice(core._page_output(), core._page_output() + core._page_output_size())));
    const off = Math.abs(((sun.azimuth - look.azimuth) % 360 + 540) % 360 - 180);
    expect(off < 0.01 && Math.abs(sun.elevation - at.sun_elevation) < 0.01,
           `page_sun at ${at.time} from ${site.join(' ')}: ${JSON.stringify(sun)}, native: azimuth ${look.azimuth}, ` +
           `elevation ${at.sun_elevation}`);
  }
}
// An obstacle's top: 10 m high 10 m away at 45°; a 3-4-5 triangle; level; below.
for (const [distance, height, elevation] of [[10, 10, 45], [3, 4, 53.13010235415598], [20, 0, 0], [100, -5, -2.862405226111748]]) {
  const top = core._page_obstacle_top(distance, height);
  expect(Math.abs(top - elevation) < 1e-12, `page_obstacle_top(${distance}, ${height}) = ${top}, want ${elevation}`);
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
