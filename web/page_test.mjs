// The page in a real browser: headless Chromium driven over the DevTools
// protocol (through --remote-debugging-pipe, so no port is opened), the page
// opened from file:// with the network off, the location and the
// orientation sensor overridden, an element file picked, a site saved and the
// page reloaded. What the page shows must be what the native dishpoint prints
// for the same command line; the page must make no request and log no error.
// Screenshots at 360x740 and 1280x800 are written to SHOTS_DIR.
// Usage: node page_test.mjs PAGE.html NATIVE_DISHPOINT DATA_DIR SHOTS_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { openBrowser, sleep } from './devtools.mjs';

const [pagePath, native, dataDir, shotsDir] = process.argv.slice(2).map((arg) => resolve(arg));
const pageUrl = pathToFileURL(pagePath).href;
const elementsFile = join(dataDir, 'elements/geo-sample.tle');
const time = '2026-12-24T12:00Z';

let passed = 0;
let failed = 0;
function check(ok, what, detail = '') {
  if (ok) {
    ++passed;
    console.log(`ok: ${what}`);
  } else {
    ++failed;
    console.log(`not ok: ${what}${detail ? '\n  ' + detail.replace(/\n/g, '\n  ') : ''}`);
  }
}


const browser = await openBrowser();
const { page, send, evaluate, until } = browser;
async function finish(status) {
  clearTimeout(limit);
  console.log(`${passed} passed, ${failed} failed`);
  await browser.close();
  process.exit(status);
}
const limit = setTimeout(() => {
  check(false, 'the browser test ended within 150 s');
  finish(1);
}, 150000);

try {

  const requests = [];
  const errors = [];
  browser.listen((message) => {
    const { method, params } = message;
    if (method === 'Network.requestWillBeSent' && params.request.url !== pageUrl) requests.push(params.request.url);
    if (method === 'Runtime.exceptionThrown') errors.push(params.exceptionDetails.exception?.description || params.exceptionDetails.text);
    if (method === 'Runtime.consoleAPICalled' && (params.type === 'error' || params.type === 'warning')) {
      errors.push(params.args.map((arg) => arg.value ?? arg.description).join(' '));
    }
    if (method === 'Log.entryAdded' && params.entry.level === 'error') errors.push(params.entry.text);
  });
  for (const domain of ['Network', 'Runtime', 'Log', 'Page', 'DOM']) await page(`${domain}.enable`);
  await page('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await send('Browser.grantPermissions', { permissions: ['geolocation', 'sensors'] });
  await page('Emulation.setGeolocationOverride', { latitude: 53.48, longitude: -2.24, accuracy: 12 });
  // The phone lies flat, its top toward 150° (turned 150° clockwise about the vertical).
  const half = (-150 * Math.PI / 180) / 2;
  // Sensors report only to a page that has the focus.
  await page('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page('Emulation.setSensorOverrideEnabled', { enabled: true, type: 'absolute-orientation' });
  await page('Emulation.setSensorOverrideReadings', {
    type: 'absolute-orientation', reading: { quaternion: { x: 0, y: 0, z: Math.sin(half), w: Math.cos(half) } } });
  await page('Emulation.setDeviceMetricsOverride', { width: 360, height: 740, deviceScaleFactor: 1, mobile: true });

  const type = (id, text) => evaluate(`(() => { const field = document.getElementById(${JSON.stringify(id)});
      field.value = ${JSON.stringify(text)}; field.dispatchEvent(new Event('input', { bubbles: true })); })()`);
  const click = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).click()`);
  const submit = () => evaluate(`document.getElementById('look').requestSubmit()`);
  const shown = () => evaluate(`({ report: document.getElementById('report').textContent,
      fields: [...document.querySelectorAll('#fields dt')].map((dt) => dt.textContent + ': ' + dt.nextElementSibling.textContent),
      error: document.getElementById('error').hidden ? '' : document.getElementById('error').textContent,
      chart: document.querySelector('#chart svg') !== null,
      sun: document.getElementById('sun').textContent,
      turn: document.getElementById('turn').textContent })`);
  const nativeRun = (args) => spawnSync(native, args, { env: {}, encoding: 'utf8' });
  // The report's "Label: value" lines, as the page lists them.
  const labelled = (report) => report.split('\n').map((line) => /^([A-Z][^:]*):\s+(.*)$/.exec(line))
                                     .filter(Boolean).map((match) => `${match[1]}: ${match[2]}`);

  await page('Page.navigate', { url: pageUrl });
  await until(`document.body.dataset.ready === 'true'`, 'the page to load its core');

  // The site from the (overridden) location, a satellite by longitude.
  await click('locate');
  await until(`document.getElementById('latitude').value !== ''`, 'the location');
  const site = await evaluate(`[document.getElementById('latitude').value, document.getElementById('longitude').value]`);
  check(site[0] === '53.48N' && site[1] === '2.24W', 'the location fills the site with N and E or W', site.join(' '));
  await type('time', time);
  await type('satellite', '19.2E');
  await submit();
  let view = await shown();
  let want = nativeRun([`--time=${time}`, '19.2E', '2.24W', '53.48N']);
  check(view.report === want.stdout, 'the report is the native report', `${view.report}\nnative:\n${want.stdout}`);
  check(JSON.stringify(view.fields) === JSON.stringify(labelled(want.stdout)), 'the fields are the native report\'s lines',
        view.fields.join('\n'));
  check(view.chart, 'the chart is shown');
  const sunWant = nativeRun([`--time=${time}`, '--sun-bearing', '19.2E', '2.24W', '53.48N']).stdout;
  check(labelled(sunWant).some((line) => line.startsWith('Sun') && view.sun.includes(line)), 'the Sun aid is the native one',
        view.sun);
  await page('Page.captureScreenshot', { format: 'png' }).then(({ data }) => {
    mkdirSync(shotsDir, { recursive: true });
    writeFileSync(join(shotsDir, 'web-phone.png'), Buffer.from(data, 'base64'));
  });

  // The compass aid: the phone at 150°, the satellite at the core's magnetic azimuth.
  await click('compass');
  await until(`document.getElementById('turn').textContent !== ''`, 'the compass');
  const magnetic = JSON.parse(nativeRun([`--time=${time}`, '--format=json', '19.2E', '2.24W', '53.48N']).stdout).azimuth_magnetic;
  const off = ((magnetic - 150 + 540) % 360) - 180;
  const turnWant = Math.abs(off) <= 2 ? 'On target' : `Turn ${Math.round(Math.abs(off))}° ${off > 0 ? 'right' : 'left'}`;
  view = await shown();
  check(view.turn === turnWant, 'the compass aid says which way to turn', `${view.turn} (want ${turnWant})`);

  // An obstacle where it stands: a tree 20 m away to the south-south-west.
  await type('obstacle-distance', '20');
  await type('obstacle-height', '8');
  await type('obstacle-bearing', '200');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '--obstacle=20:8:200', '19.2E', '2.24W', '53.48N']);
  check(view.report === want.stdout && /Obstacle/.test(view.report), 'an obstacle with its bearing is the native report',
        `${view.report}\nnative:\n${want.stdout}`);
  for (const id of ['obstacle-distance', 'obstacle-height', 'obstacle-bearing']) await type(id, '');

  // A bad longitude: the core's own message, no answer.
  await type('satellite', '19.2X');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '19.2X', '2.24W', '53.48N']);
  check(view.error !== '' && want.stderr.startsWith('dishpoint: ' + view.error.split('\n')[0].replace(/^dishpoint: /, '')),
        'a bad input shows the core\'s message', `${view.error}\nnative: ${want.stderr}`);

  // An element file picked, a satellite by name.
  const { root } = await page('DOM.getDocument');
  const { nodeId } = await page('DOM.querySelector', { nodeId: root.nodeId, selector: '#elements' });
  await page('DOM.setFileInputFiles', { nodeId, files: [elementsFile] });
  await until(`document.querySelectorAll('#names option').length > 0`, 'the names of the element file');
  const names = await evaluate(`[...document.querySelectorAll('#names option')].map((option) => option.value)`);
  check(names.includes('SAMPLE STATIONARY 19.2E') && names.length === 4, 'the element file\'s names are suggested', names.join(', '));
  await type('satellite', 'SAMPLE INCLINED');
  await click('track');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, `--elements=${elementsFile}`, '--track=24h', 'SAMPLE INCLINED', '2.24W', '53.48N']);
  check(view.report === want.stdout, 'a satellite by name with its track is the native report', `${view.report}\nnative:\n${want.stdout}`);

  // A saved site, kept over a reload with the last look.
  await click('track');
  await type('satellite', '19.2E');
  await submit();
  await type('site-name', 'Roof at home');
  await click('save-site');
  await page('Page.reload');
  await until(`document.body.dataset.ready === 'true'`, 'the reloaded page');
  await until(`document.getElementById('report').textContent !== ''`, 'the answer after the reload');
  const kept = await evaluate(`({ latitude: document.getElementById('latitude').value,
      sites: [...document.querySelectorAll('#sites option')].map((option) => option.textContent) })`);
  check(kept.latitude === '53.48N' && kept.sites.includes('Roof at home'), 'a reload keeps the site and the saved sites',
        JSON.stringify(kept));
  await type('time', time);
  await submit();
  await page('Emulation.setDeviceMetricsOverride', { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false });
  await sleep(200);
  await page('Page.captureScreenshot', { format: 'png' }).then(({ data }) => {
    writeFileSync(join(shotsDir, 'web-desktop.png'), Buffer.from(data, 'base64'));
  });

  check(requests.length === 0, 'the page makes no request', requests.join('\n'));
  check(errors.length === 0, 'the page logs no error', errors.join('\n'));
  await finish(failed === 0 ? 0 : 1);
} catch (error) {
  check(false, 'the browser test ran to its end', String(error.stack || error));
  await finish(1);
}
