// The page in a real browser, on a phone's 360x740 screen: headless
// Chromium driven over the DevTools protocol (through --remote-debugging-pipe,
// so no port is opened), the page opened from file:// with the network off,
// the location, the time zone and the orientation sensor overridden, element
// files picked, sites saved and the page reloaded. What the page shows must
// be what the native dishpoint prints for the same command line; the page
// must make no request and log no error. Screenshots at 360x740 and
// 1280x800 are written to SHOTS_DIR.
// Usage: node page_test.mjs PAGE.html NATIVE_DISHPOINT DATA_DIR SHOTS_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { checks, openBrowser, sleep, watchPage } from './devtools.mjs';

const [pagePath, native, dataDir, shotsDir] = process.argv.slice(2).map((arg) => resolve(arg));
const pageUrl = pathToFileURL(pagePath).href;
const elementsDir = join(dataDir, 'elements');
const elementsFile = join(elementsDir, 'geo-sample.tle');
const time = '2026-12-24T12:00Z';
const screen = { width: 360, height: 740 };

const tally = checks();
const { check } = tally;

// A catalogue of 12,000 made-up stationary satellites spread along the arc,
// as OMM JSON: over 6 MB, more than localStorage keeps, and over the
// 10,000 sets whose reading must not stop the page.
const scratch = mkdtempSync(join(tmpdir(), 'dishpoint-page-test-'));
const sample = JSON.parse(readFileSync(join(elementsDir, 'geo-sample.json'), 'utf8'))[0];
const catalogue = [];
for (let i = 0; i < 12000; ++i) {
  // One name too long for a line of the phone, which must wrap.
  const name = `CATALOGUE ${String(i).padStart(5, '0')}` + (i === 420 ? ' WITH-A-NAME-THAT-GOES-ON-AND-ON-0123456789' : '');
  catalogue.push({ ...sample, OBJECT_NAME: name,
                   OBJECT_ID: `2026-${String(i % 1000).padStart(3, '0')}${'ABCDEFGHJKLM'[Math.floor(i / 1000)]}`,
                   NORAD_CAT_ID: 110000 + i, MEAN_ANOMALY: (sample.MEAN_ANOMALY + i * 0.03) % 360 });
}
const catalogueFile = join(scratch, 'whole catalogue.json');
writeFileSync(catalogueFile, JSON.stringify(catalogue, null, 2));
const junkFile = join(scratch, 'IMG_2041.jpg');
writeFileSync(junkFile, Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xff, 0xd9]));

const browser = await openBrowser();
const { page, send, evaluate, until } = browser;
async function finish(status) {
  clearTimeout(limit);
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
  process.exit(status);
}
const limit = setTimeout(() => {
  check(false, 'the browser test ended within 170 s');
  finish(1);
}, 170000);

try {
  const { requests, errors } = watchPage(browser, pageUrl);
  for (const domain of ['Network', 'Runtime', 'Log', 'Page', 'DOM']) await page(`${domain}.enable`);
  await page('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await send('Browser.grantPermissions', { permissions: ['geolocation', 'sensors'] });
  await page('Emulation.setGeolocationOverride', { latitude: 53.48, longitude: -2.24, accuracy: 12 });
  await page('Emulation.setTimezoneOverride', { timezoneId: 'Europe/Madrid' });
  await page('Emulation.setLocaleOverride', { locale: 'en-GB' });
  // The phone lies flat, its top toward 150° (turned 150° clockwise about the vertical).
  const half = (-150 * Math.PI / 180) / 2;
  // Sensors report only to a page that has the focus.
  await page('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page('Emulation.setSensorOverrideEnabled', { enabled: true, type: 'absolute-orientation' });
  await page('Emulation.setSensorOverrideReadings', {
    type: 'absolute-orientation', reading: { quaternion: { x: 0, y: 0, z: Math.sin(half), w: Math.cos(half) } } });
  await page('Emulation.setDeviceMetricsOverride', { ...screen, deviceScaleFactor: 1, mobile: true });

  const type = (id, text) => evaluate(`(() => { const field = document.getElementById(${JSON.stringify(id)});
      field.value = ${JSON.stringify(text)}; field.dispatchEvent(new Event('input', { bubbles: true })); })()`);
  const click = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).click()`);
  const text = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
  // Show, then wait for the whole answer (the Sun aid comes last).
  const submit = async () => {
    const before = await evaluate(`document.body.dataset.answers`);
    await evaluate(`document.getElementById('look').requestSubmit()`);
    await until(`document.body.dataset.answers !== ${JSON.stringify(before)}`, 'the answer', 30);
  };
  const shown = () => evaluate(`({ report: document.getElementById('report').textContent,
      card: document.getElementById('card').innerText,
      fields: [...document.querySelectorAll('#fields dt')].map((dt) => dt.textContent + ': ' + dt.nextElementSibling.textContent),
      error: document.getElementById('error').hidden ? '' : document.getElementById('error').textContent,
      used: document.getElementById('used').textContent,
      chart: document.querySelector('#chart svg') !== null,
      sun: document.getElementById('sun').textContent,
      turn: document.getElementById('turn').textContent,
      heading: document.getElementById('heading').textContent,
      wide: document.documentElement.scrollWidth })`);
  const nativeRun = (args, cwd = scratch) => spawnSync(native, args, { env: {}, encoding: 'utf8', cwd });
  // What the page shows of a run: its output, then what it wrote to standard error.
  const report = (run) => run.stdout + (run.stderr ? '\n' + run.stderr : '');
  // The report's "Label: value" lines, as the page lists them.
  const labelled = (text) => text.split('\n').map((line) => /^([A-Z][^:]*):\s+(.*)$/.exec(line))
                                 .filter(Boolean).map((match) => `${match[1]}: ${match[2]}`);
  const shoot = async (name) => {
    const { data } = await page('Page.captureScreenshot', { format: 'png' });
    mkdirSync(shotsDir, { recursive: true });
    writeFileSync(join(shotsDir, name), Buffer.from(data, 'base64'));
  };
  const pick = async (path) => {
    const { root } = await page('DOM.getDocument');
    const { nodeId } = await page('DOM.querySelector', { nodeId: root.nodeId, selector: '#elements' });
    await evaluate(`document.getElementById('elements-status').textContent = ''`);
    await page('DOM.setFileInputFiles', { nodeId, files: [path] });
    await until(`/^(Using|Refused|No element|This phone)/.test(document.getElementById('elements-status').textContent)`,
                'the element file checked', 60);
    return text('elements-status');
  };
  const load = async () => {
    await until(`document.body.dataset.ready === 'true'`, 'the page to load its core', 60);
  };

  await page('Page.navigate', { url: pageUrl });
  await load();

  // 1. The answer first: the site from the (overridden) location, a satellite by longitude.
  await click('locate');
  await until(`document.getElementById('latitude').value !== ''`, 'the location');
  const site = await evaluate(`[document.getElementById('latitude').value, document.getElementById('longitude').value]`);
  check(site[0] === '53.48N' && site[1] === '2.24W', 'the location fills the site with N and E or W', site.join(' '));
  await type('time', time);
  await type('satellite', '19.2E');
  await submit();
  let view = await shown();
  let want = nativeRun([`--time=${time}`, '19.2E', '2.24W', '53.48N']);
  check(view.report === report(want), 'the report is the native report', `${view.report}\nnative:\n${want.stdout}`);
  check(JSON.stringify(view.fields) === JSON.stringify(labelled(want.stdout)), 'the fields are the native report\'s lines',
        view.fields.join('\n'));
  const top = await evaluate(`(() => { const box = document.getElementById('card').getBoundingClientRect();
      return { top: box.top, bottom: box.bottom, folded: document.getElementById('look').hidden,
               summary: document.getElementById('summary-text').textContent }; })()`);
  check(top.top >= 0 && top.top < 200 && top.bottom <= screen.height, 'the answer card is in the first screen after Show',
        JSON.stringify(top));
  check(top.folded && top.summary === `19.2E from 2.24W 53.48N, ${time}`, 'the form folds into a one-line summary',
        JSON.stringify(top));
  for (const label of ['Elevation', 'Azimuth', 'LNB skew']) {
    const line = labelled(want.stdout).find((entry) => entry.startsWith(label + ':'));
    check(view.card.includes(line), `the card shows the core's ${label} line`, view.card);
  }
  check(view.chart, 'the chart is shown');
  await shoot('web-phone.png');

  // Item 4: chart text at least 12 CSS px, tap targets at least 44 px, no sideways scroll.
  const sizes = await evaluate(`[...document.querySelectorAll('#chart svg text')].map((node) =>
      parseFloat(getComputedStyle(node).fontSize) * Math.hypot(node.getScreenCTM().a, node.getScreenCTM().b))`);
  check(sizes.length > 10 && Math.min(...sizes) >= 12, 'the chart\'s text is 12 CSS px or more at 360 px',
        `smallest ${Math.min(...sizes)} of ${sizes.length}`);
  const satelliteShown = await evaluate(`(() => { const box = document.getElementById('chart').getBoundingClientRect();
      const dot = document.querySelector('#chart circle[fill="#d62728"][stroke]').getBoundingClientRect();
      return dot.left >= box.left && dot.right <= box.right; })()`);
  check(satelliteShown, 'the chart is scrolled to the satellite');
  await click('edit');
  const small = await evaluate(`[...document.querySelectorAll('button, input, select, summary, label.check')]
      .filter((node) => node.getClientRects().length > 0 && !(node.type === 'checkbox'))
      .map((node) => ({ id: node.id || node.textContent.trim().slice(0, 20), box: node.getBoundingClientRect() }))
      .filter(({ box }) => box.height < 44 || box.width < 44).map(({ id, box }) => id + ' ' + box.width + 'x' + box.height)`);
  check(small.length === 0, 'every tap target is at least 44 px', small.join('\n'));
  check(view.wide <= screen.width, 'the page does not scroll sideways', `${view.wide} px wide`);

  // Item 3: the compass: the phone at 150°, the satellite at the core's magnetic azimuth.
  await click('compass');
  await until(`document.getElementById('turn').textContent !== ''`, 'the compass');
  const magnetic = JSON.parse(nativeRun([`--time=${time}`, '--format=json', '19.2E', '2.24W', '53.48N']).stdout).azimuth_magnetic;
  const off = ((magnetic - 150 + 540) % 360) - 180;
  const turnWant = Math.abs(off) <= 2 ? 'On target' : `Turn ${Math.round(Math.abs(off))}° ${off > 0 ? 'right' : 'left'}`;
  view = await shown();
  check(view.turn === turnWant, 'the compass aid says which way to turn', `${view.turn} (want ${turnWant})`);

  // The stale compass: an answer with no magnetic azimuth (after the magnetic model's years) clears it and says why.
  await type('time', '2031-01-01T12:00Z');
  await submit();
  view = await shown();
  want = nativeRun(['--time=2031-01-01T12:00Z', '19.2E', '2.24W', '53.48N']);
  const warning = want.stderr.trim().replace(/^dishpoint: /, '');
  check(!/^Turn|On target/.test(view.turn) && view.turn.includes(warning), 'the compass is cleared when the answer has no magnetic azimuth',
        view.turn);
  check(want.status === 0 && warning !== '' && view.card.includes(warning), 'the core\'s warning is in the card with exit status 0',
        `${view.card}\nnative: ${want.stderr}`);
  await click('edit');
  await type('time', time);

  // The core's sentences: below the horizon.
  await type('satellite', '100W');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '100W', '2.24W', '53.48N']);
  check(want.stdout.includes('The satellite is below the horizon.') && view.card.includes('The satellite is below the horizon.'),
        'the core\'s sentence is in the card', view.card);
  await click('edit');

  // The Sun aid: below the horizon at the satellite's azimuth; and above it, in local time with UTC.
  await type('latitude', '40.4N');
  await type('longitude', '3.7W');
  await type('satellite', '61W');
  await type('time', '2027-01-03T12:00Z');
  await submit();
  view = await shown();
  check(/below the horizon/.test(view.sun) && !/face the Sun/.test(view.sun) && /None today/.test(view.sun),
        'the Sun aid says there is none when the Sun is below the horizon', view.sun);
  await click('edit');
  await type('satellite', '19.2E');
  await type('latitude', '53.48N');
  await type('longitude', '2.24W');
  await type('time', '2026-12-24T08:00Z');
  await submit();
  view = await shown();
  const sunWant = labelled(nativeRun(['--time=2026-12-24T08:00Z', '--sun-bearing', '19.2E', '2.24W', '53.48N']).stdout)
                    .find((line) => line.startsWith('Sun at azimuth'));
  check(/^Today at 11:15 local time \(10:15 UTC\)/.test(view.sun) && /face the Sun/.test(view.sun) && view.sun.includes(sunWant),
        'the Sun aid gives the next time in local time with UTC', `${view.sun}\nnative: ${sunWant}`);
  await click('edit');
  await type('time', time);

  // An obstacle where it stands: a tree 20 m away to the south-south-west.
  await type('obstacle-distance', '20');
  await type('obstacle-height', '8');
  await type('obstacle-bearing', '200');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '--obstacle=20:8:200', '19.2E', '2.24W', '53.48N']);
  check(view.report === report(want) && view.card.includes(labelled(want.stdout).find((line) => line.startsWith('Obstacle'))),
        'an obstacle is in the card as the core tells it', `${view.card}\nnative:\n${want.stdout}`);
  await click('edit');
  for (const id of ['obstacle-distance', 'obstacle-height', 'obstacle-bearing']) await type(id, '');

  // A bad longitude: the core's own message, no answer, the form open.
  await type('satellite', '19.2X');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '19.2X', '2.24W', '53.48N']);
  check(view.error !== '' && view.error === want.stderr.replace(/\nTry 'dishpoint --help'\.\n?$/, '').trim() &&
        !(await evaluate(`document.getElementById('look').hidden`)), 'a bad input shows the core\'s message', `${view.error}\nnative: ${want.stderr}`);

  // Item 4: the pasted pair and the typed fields: the last edited wins, and the answer says which.
  await type('satellite', '19.2E');
  await type('pasted', '40.4, -3.7');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '19.2E', '40.4, -3.7']);
  check(view.report === report(want) && /pasted pair 40\.4, -3\.7/.test(view.used), 'the pasted pair edited last is the site used',
        `${view.used}\n${view.report}`);
  await click('edit');
  await type('latitude', '53.48N');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '19.2E', '2.24W', '53.48N']);
  check(view.report === report(want) && /typed fields 53\.48N 2\.24W/.test(view.used), 'the typed fields edited last are the site used',
        view.used);
  await click('edit');
  await type('pasted', '');

  // Item 2: a file that is not elements is refused, and a look by longitude still works.
  let status = await pick(junkFile);
  check(/^Refused IMG_2041\.jpg: elements "IMG_2041\.jpg": not an element file/.test(status), 'a junk file is refused, named as picked',
        status);
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '19.2E', '2.24W', '53.48N']);
  check(view.error === '' && view.report === report(want), 'after a junk file a look by longitude works', view.error || view.report);
  await click('edit');

  // An element file picked, a satellite by name; then junk again keeps it.
  status = await pick(elementsFile);
  check(/^Using geo-sample\.tle \(4 geosynchronous objects\)/.test(status), 'the element file is named as picked', status);
  await type('satellite', 'SAMPLE ST');
  const names = await evaluate(`[...document.querySelectorAll('#names option')].map((option) => option.value)`);
  check(names.length === 1 && names[0] === 'SAMPLE STATIONARY 19.2E', 'the element file\'s names are suggested as typed', names.join(', '));
  status = await pick(junkFile);
  check(/^Refused IMG_2041\.jpg.*Still using geo-sample\.tle\.$/.test(status), 'a junk file keeps the previous file', status);
  await type('satellite', 'SAMPLE INCLINED');
  await click('track');
  const needs = await text('fixed-needs');
  check(/diameter/.test(needs) && /frequency/.test(needs), 'the fixed-dish box asks for what it needs', needs);
  await type('dish', '0.8');
  await type('frequency', '11.7');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '--elements=geo-sample.tle', '--dish=0.8', '--frequency=11.7', '--track=24h', 'SAMPLE INCLINED',
                    '2.24W', '53.48N'], elementsDir);
  check(view.report === report(want) && view.card.includes(labelled(want.stdout).find((line) => line.startsWith('Fixed dish'))),
        'a satellite by name with its fixed-dish verdict is the native report', `${view.card}\nnative:\n${want.stdout}`);
  check(/elements of geo-sample\.tle/.test(view.used), 'the answer names the element file', view.used);
  await shoot('web-phone-track.png');
  await click('edit');
  await click('track');
  await type('dish', '');
  await type('frequency', '');

  // Saved sites: saved, renamed, deleted, and kept over a reload with the last look.
  await type('satellite', '19.2E');
  await submit();
  await click('edit');
  await type('site-name', 'Roof');
  await click('save-site');
  await type('site-name', 'Roof at home');
  await click('rename-site');
  let sites = await evaluate(`[...document.querySelectorAll('#sites option')].map((option) => option.textContent)`);
  check(sites.includes('Roof at home') && !sites.includes('Roof'), 'a saved site is renamed', sites.join(', '));
  await type('site-name', 'Shed');
  await click('save-site');
  await evaluate(`(() => { const list = document.getElementById('sites');
      list.value = [...list.options].find((option) => option.textContent === 'Shed').value;
      list.dispatchEvent(new Event('change')); })()`);
  await click('delete-site');
  sites = await evaluate(`[...document.querySelectorAll('#sites option')].map((option) => option.textContent)`);
  check(!sites.includes('Shed') && sites.includes('Roof at home'), 'a saved site is deleted', sites.join(', '));

  // A catalogue over 6 MB and 10,000 sets: read with no long task on the page, kept across a reload.
  check(statSync(catalogueFile).size > 6e6, 'the catalogue is over 6 MB', String(statSync(catalogueFile).size));
  await page('Emulation.setCPUThrottlingRate', { rate: 4 });
  // The page's thread, watched by a timer every 20 ms: the longest gap between
  // its ticks is the longest the page was kept from answering the user.
  await evaluate(`window.watch = { last: performance.now(), gap: 0 };
      window.watch.timer = setInterval(() => { const now = performance.now();
        window.watch.gap = Math.max(window.watch.gap, now - window.watch.last); window.watch.last = now; }, 20)`);
  // The measure measures: a task of the page's own of 300 ms is seen.
  await evaluate(`new Promise((done) => setTimeout(() => {
      const start = performance.now(); while (performance.now() - start < 300); done(); }, 30))`);
  await sleep(200);
  const seen = await evaluate(`window.watch.gap`);
  check(seen >= 290, 'a long task on the page is measured', `${seen} ms`);
  await evaluate(`window.watch.gap = 0`);
  status = await pick(catalogueFile);
  const longest = await evaluate(`(clearInterval(window.watch.timer), window.watch.gap - 20)`);
  await page('Emulation.setCPUThrottlingRate', { rate: 1 });
  check(/^Using whole catalogue\.json \(12000 geosynchronous objects\)/.test(status), 'the catalogue is checked and used', status);
  check(longest < 200, 'no task on the page lasts 200 ms while the catalogue is read, the CPU slowed 4x', `${longest} ms`);
  console.log(`  the page's longest task while the catalogue was read: about ${longest.toFixed(0)} ms, its CPU slowed 4x`);
  await page('Page.reload');
  await load();
  await until(`document.getElementById('report').textContent !== ''`, 'the answer after the reload');
  status = await text('elements-status');
  const kept = await evaluate(`({ latitude: document.getElementById('latitude').value,
      sites: [...document.querySelectorAll('#sites option')].map((option) => option.textContent) })`);
  check(kept.latitude === '53.48N' && kept.sites.includes('Roof at home'), 'a reload keeps the site and the saved sites',
        JSON.stringify(kept));
  check(/^Using whole catalogue\.json/.test(status), 'a reload keeps the 6 MB catalogue', status);
  await click('edit');
  await type('time', time);
  await type('satellite', 'CATALOGUE 00420');
  await submit();
  view = await shown();
  want = nativeRun([`--time=${time}`, '--elements=whole catalogue.json', 'CATALOGUE 00420', '2.24W', '53.48N']);
  check(view.report === report(want), 'a satellite of the kept catalogue is the native report', `${view.report}\nnative:\n${want.stdout}`);
  check(view.wide <= screen.width, 'a long name wraps', `${view.wide} px wide`);
  await shoot('web-phone-long-name.png');
  await click('edit');
  await click('forget');
  await until(`/^No element file/.test(document.getElementById('elements-status').textContent)`, 'the file forgotten');
  await page('Page.reload');
  await load();
  status = await text('elements-status');
  check(/^No element file/.test(status) && await evaluate(`document.getElementById('forget').hidden`),
        'a forgotten file stays forgotten', status);

  await type('satellite', '19.2E');
  await type('time', time);
  await submit();
  await page('Emulation.setDeviceMetricsOverride', { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false });
  await sleep(300);
  await shoot('web-desktop.png');
  await page('Emulation.setDeviceMetricsOverride', { ...screen, deviceScaleFactor: 1, mobile: true });

  // Item 3: without the sensor the compass says so after about 3 s.
  await page('Emulation.setSensorOverrideEnabled', { enabled: false, type: 'absolute-orientation' });
  await page('Page.reload');
  await load();
  await until(`document.getElementById('report').textContent !== ''`, 'the answer after the reload');
  await click('compass');
  await sleep(3500);
  const heading = await text('heading');
  check(/^No compass on this phone/.test(heading) && /Sun aid/.test(heading), 'a phone without a compass is told so', heading);

  check(requests.length === 0, 'the page makes no request', requests.join('\n'));
  check(errors.length === 0, 'the page logs no error', errors.join('\n'));

  // Item 5: an old browser, with no DecompressionStream, is told so in view.
  const { identifier } = await page('Page.addScriptToEvaluateOnNewDocument', { source: 'delete window.DecompressionStream;' });
  await page('Page.reload');
  await until(`document.getElementById('too-old') && !document.getElementById('too-old').hidden`, 'the old browser told');
  const old = await evaluate(`(() => { const box = document.getElementById('too-old'); const where = box.getBoundingClientRect();
      return { text: box.textContent, top: where.top, bottom: where.bottom }; })()`);
  check(/DecompressionStream/.test(old.text) && /Safari 16\.4/.test(old.text) && /Chrome/.test(old.text) && /Firefox 113/.test(old.text) &&
        old.top >= 0 && old.bottom <= screen.height, 'an old browser is told which versions work, in view', JSON.stringify(old));
  await shoot('web-old-browser.png');
  await page('Page.removeScriptToEvaluateOnNewDocument', { identifier });

  await finish(tally.failed === 0 ? 0 : 1);
} catch (error) {
  check(false, 'the browser test ran to its end', String(error.stack || error));
  await finish(1);
}
