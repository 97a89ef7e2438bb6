// The page for a phone, measured: its size against its limit, the time from
// opening it to its first answer in headless Chromium with the CPU slowed
// four times (against the same unslowed), and a look's cost in WebAssembly
// (the page's module under node) against the native dishpoint, over a batch.
// Usage: node bench/web.mjs PAGE.html MODULE.js NATIVE_DISHPOINT  (bench/run.sh runs it)
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { openBrowser } from '../web/devtools.mjs';

const [pagePath, modulePath, native] = process.argv.slice(2).map((arg) => resolve(arg));
const ratio = (value, floor) => (value / floor).toFixed(2);

const page = readFileSync(pagePath);
console.log(`page: ${page.length} bytes (${gzipSync(page).length} gzipped), ${ratio(page.length, 716800)} of its 700 KB limit`);

// Opening the page with a site and a satellite kept from before, to its answer.
async function firstAnswer(slowdown) {
  const browser = await openBrowser();
  const url = pathToFileURL(pagePath).href;
  await browser.page('Page.enable');
  await browser.page('Page.navigate', { url });
  await browser.until(`document.body && document.body.dataset.ready === 'true'`, 'the page');
  await browser.evaluate(`localStorage.setItem('dishpoint.site', JSON.stringify({ latitude: '53.48N', longitude: '2.24W' }));
                          localStorage.setItem('dishpoint.look', JSON.stringify({ satellite: '19.2E' }))`);
  await browser.page('Emulation.setCPUThrottlingRate', { rate: slowdown });
  const best = [];
  for (let round = 0; round < 3; ++round) {
    const start = performance.now();
    await browser.page('Page.reload');
    await browser.until(`document.getElementById('report') && document.getElementById('report').textContent !== ''`,
                        'the first answer');
    best.push(performance.now() - start);
  }
  await browser.close();
  return Math.min(...best);
}
const slowed = await firstAnswer(4);
const plain = await firstAnswer(1);
console.log(`first answer: ${slowed.toFixed(0)} ms with the CPU slowed 4x, ${ratio(slowed, plain)} of ${plain.toFixed(0)} ms unslowed`);

// A batch of looks through the module and through the native program.
const lines = [];
for (let i = 0; i < 20000; ++i) lines.push(`${(i % 360) - 179.5 < 0 ? -((i % 360) - 179.5) + 'W' : (i % 360) - 179.5 + 'E'} 2.24W ${(i % 160) - 79.5}N`);
const input = lines.join('\n') + '\n';
const args = ['--time=2026-12-24T12:00Z', '--batch', '--format=json'];
const createDishpoint = createRequire(import.meta.url)(modulePath);
const core = await createDishpoint({ print: () => {}, printErr: () => {} });
const encoder = new TextEncoder();
const argBytes = encoder.encode(args.map((arg) => arg + '\0').join(''));
const inputBytes = encoder.encode(input);
const time = (run) => {
  const best = [];
  for (let round = 0; round < 3; ++round) {
    const start = performance.now();
    run();
    best.push(performance.now() - start);
  }
  return Math.min(...best);
};
// Each figure past the same run of no lines: the native one's process
// start, its reading of the environment and the model, and the pipes'
// setting up are not a look's.
const empty = encoder.encode('');
const pageRun = (bytes) => () => core.ccall('page_run', 'number', ['array', 'number', 'array', 'number'],
                                           [argBytes, argBytes.length, bytes, bytes.length]);
const wasm = time(pageRun(inputBytes)) - time(pageRun(empty));
const nativeRun = (text) => () => spawnSync(native, args, { input: text, env: {}, maxBuffer: 1 << 30 });
const nativeTime = time(nativeRun(input)) - time(nativeRun(''));
console.log(`a look: ${(wasm * 1000 / lines.length).toFixed(1)} µs in WebAssembly, ` +
            `${ratio(wasm, nativeTime)} times native's ${(nativeTime * 1000 / lines.length).toFixed(1)} µs ` +
            `(a batch of ${lines.length}, each past a run of no lines: no process start counted; the aim: at most 4 times)`);
