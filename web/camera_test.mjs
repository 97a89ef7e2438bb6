// The page's camera view in a real browser: headless Chromium with its fake
// camera (a moving test pattern) and the DevTools protocol's override of the
// absolute-orientation sensor, on a phone's 360x740 screen and turned to
// landscape, the page from file:// with the network off. Where each mark
// must stand is worked out here from the core's figures (the native
// dishpoint's JSON), the Sun's place from the Astronomical Almanac's
// low-precision formulae, and a pinhole camera held at a heading and a
// pitch, independently of the page's own quaternion arithmetic. Screenshots
// of the view are written to SHOTS_DIR.
// Usage: node camera_test.mjs PAGE.html NATIVE_DISHPOINT SHOTS_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { resolve, join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { checks, openBrowser, sleep, watchPage } from './devtools.mjs';

const [pagePath, native, shotsDir] = process.argv.slice(2).map((arg) => resolve(arg));
const pageUrl = pathToFileURL(pagePath).href;
const time = '2026-12-24T12:00Z';
const site = { latitude: 53.48, longitude: -2.24 };
const portrait = { width: 360, height: 740, deviceScaleFactor: 1, mobile: true,
                   screenOrientation: { type: 'portraitPrimary', angle: 0 } };
const landscape = { width: 740, height: 360, deviceScaleFactor: 1, mobile: true,
                    screenOrientation: { type: 'landscapePrimary', angle: 90 } };

const tally = checks();
const { check } = tally;

const radians = Math.PI / 180;
// The Sun's azimuth (true) and elevation from the Astronomical Almanac's
// low-precision formulae (within about 0.01° from 1950 to 2050): the mean
// longitude and anomaly, the ecliptic longitude, then the hour angle from
// Greenwich mean sidereal time.
function almanacSun(instant, latitude, longitude) {
  const n = Date.parse(instant) / 86400000 + 2440587.5 - 2451545.0;
  const meanLongitude = 280.460 + 0.9856474 * n;
  const anomaly = (357.528 + 0.9856003 * n) * radians;
  const ecliptic = (meanLongitude + 1.915 * Math.sin(anomaly) + 0.020 * Math.sin(2 * anomaly)) * radians;
  const obliquity = (23.439 - 0.0000004 * n) * radians;
  const rightAscension = Math.atan2(Math.cos(obliquity) * Math.sin(ecliptic), Math.cos(ecliptic));
  const declination = Math.asin(Math.sin(obliquity) * Math.sin(ecliptic));
  const sidereal = (280.46061837 + 360.98564736629 * n) * radians;
  const hour = sidereal + longitude * radians - rightAscension;
  const phi = latitude * radians;
  const elevation = Math.asin(Math.sin(phi) * Math.sin(declination) + Math.cos(phi) * Math.cos(declination) * Math.cos(hour));
  const azimuth = Math.atan2(-Math.sin(hour), Math.tan(declination) * Math.cos(phi) - Math.sin(phi) * Math.cos(hour));
  return { azimuth: (azimuth / radians + 360) % 360, elevation: elevation / radians };
}

// The sensor's reading for a phone whose camera looks toward `heading`
// (clockwise from the sensor's north) and `pitch` above the horizon: held
// upright in portrait, q = qz(−H) ⊗ qx(90° + P); in landscape also turned
// a quarter anticlockwise about its own z, its top to the left.
function quaternion(heading, pitch, quarter = 0) {
  const about = (axis, degrees) => {
    const q = [0, 0, 0, Math.cos(degrees * radians / 2)];
    q[axis] = Math.sin(degrees * radians / 2);
    return q;
  };
  const times = ([ax, ay, az, aw], [bx, by, bz, bw]) => [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
    aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz];
  const [x, y, z, w] = times(times(about(2, -heading), about(0, 90 + pitch)), about(2, quarter));
  return { x, y, z, w };
}

// Where a direction (azimuth, elevation) falls on a screen of `width` x
// `height` for a camera of focal length `focal` (pixels) looking toward
// `heading` and `pitch`, its picture upright on the screen.
function expectedSpot(target, heading, pitch, focal, width, height) {
  const H = heading * radians;
  const P = pitch * radians;
  const forward = [Math.sin(H) * Math.cos(P), Math.cos(H) * Math.cos(P), Math.sin(P)];
  const right = [Math.cos(H), -Math.sin(H), 0];
  const up = [-Math.sin(H) * Math.sin(P), -Math.cos(H) * Math.sin(P), Math.cos(P)];
  const A = target.azimuth * radians;
  const E = target.elevation * radians;
  const t = [Math.sin(A) * Math.cos(E), Math.cos(A) * Math.cos(E), Math.sin(E)];
  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const depth = dot(t, forward);
  return [width / 2 + focal * dot(t, right) / depth, height / 2 - focal * dot(t, up) / depth];
}

const browser = await openBrowser(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream']);
const { page, send, evaluate, until } = browser;
async function finish(status) {
  clearTimeout(limit);
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  await browser.close();
  process.exit(status);
}
const limit = setTimeout(() => {
  check(false, 'the camera test ended within 110 s');
  finish(1);
}, 110000);

try {
  const { requests, errors } = watchPage(browser, pageUrl);
  for (const domain of ['Network', 'Runtime', 'Log', 'Page']) await page(`${domain}.enable`);
  await page('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await send('Browser.grantPermissions', { permissions: ['sensors', 'videoCapture'] });
  await page('Emulation.setTimezoneOverride', { timezoneId: 'Europe/Madrid' });
  await page('Emulation.setLocaleOverride', { locale: 'en-GB' });
  await page('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page('Emulation.setSensorOverrideEnabled', { enabled: true, type: 'absolute-orientation' });
  const hold = async (heading, pitch, quarter = 0) => {
    await page('Emulation.setSensorOverrideReadings', { type: 'absolute-orientation',
      reading: { quaternion: quaternion(heading, pitch, quarter) } });
    await sleep(250);  // a reading or two, and a frame drawn
  };
  await page('Emulation.setDeviceMetricsOverride', portrait);

  const type = (id, text) => evaluate(`(() => { const field = document.getElementById(${JSON.stringify(id)});
      field.value = ${JSON.stringify(text)}; field.dispatchEvent(new Event('input', { bubbles: true })); })()`);
  const click = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).click()`);
  const text = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
  const shoot = async (name) => {
    const { data } = await page('Page.captureScreenshot', { format: 'png' });
    mkdirSync(shotsDir, { recursive: true });
    writeFileSync(join(shotsDir, name), Buffer.from(data, 'base64'));
  };
  // The middle of a mark found by its label, or null while it is not shown.
  const spotOf = (label) => evaluate(`(() => { const mark = document.querySelector('[aria-label=${JSON.stringify(label)}]');
      if (!mark || mark.getAttribute('display') === 'none') return null;
      const box = mark.querySelector('circle').getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2]; })()`);
  const load = () => until(`document.body.dataset.ready === 'true'`, 'the page to load its core', 60);
  const answer = async () => {
    const before = await evaluate(`document.body.dataset.answers`);
    await evaluate(`document.getElementById('look').requestSubmit()`);
    await until(`document.body.dataset.answers !== ${JSON.stringify(before)}`, 'the answer', 30);
  };
  const openView = async () => {
    await click('camera-open');
    await until(`document.body.dataset.camera === 'open'`, 'the camera view', 30);
  };

  await page('Page.navigate', { url: pageUrl });
  await load();
  await type('latitude', '53.48N');
  await type('longitude', '2.24W');
  await type('satellite', '19.2E');
  await type('also', '13E, 28.2E');
  await type('time', time);
  await type('obstacle-distance', '12');
  await type('obstacle-height', '5');
  await type('obstacle-bearing', '165');
  await answer();
  const look = JSON.parse(spawnSync(native, [`--time=${time}`, '--format=json', '--also=13E', '--also=28.2E',
                                             '--obstacle=12:5:165', '19.2E', '2.24W', '53.48N'], { encoding: 'utf8', env: {} }).stdout);
  const satellite = { azimuth: look.azimuth_magnetic, elevation: look.elevation };

  // Only a tap opens the camera.
  const before = await evaluate(`({ button: !document.getElementById('camera-open').hidden,
      view: !document.getElementById('camera').hidden, video: document.getElementById('camera-video').srcObject !== null })`);
  check(before.button && !before.view && !before.video, 'the answer card offers the camera view, which only a tap opens',
        JSON.stringify(before));

  await hold(satellite.azimuth, satellite.elevation);
  await openView();
  await until(`(() => { const video = document.getElementById('camera-video');
      return video.readyState >= 2 && !video.paused && video.currentTime > 0; })()`, 'the video playing', 15);
  const video = await evaluate(`(() => { const video = document.getElementById('camera-video');
      return { width: video.videoWidth, height: video.videoHeight, time: video.currentTime,
               live: video.srcObject.getVideoTracks()[0].readyState }; })()`);
  check(video.width > 0 && video.live === 'live', 'the view opens with the camera\'s video playing', JSON.stringify(video));
  const note = await text('camera-note');
  const fov = Number(/field of view (\d+(?:\.\d+)?)°/.exec(note)?.[1]);
  check(/magnetic azimuths/.test(note) && note.includes('WMM2025') && fov > 0, 'the view says its directions are magnetic, and its field of view',
        note);
  // The camera's focal length on the screen: the field of view across the
  // picture's long side, the picture scaled to cover the screen.
  const focal = (screen) => Math.max(video.width, video.height) / 2 / Math.tan(fov / 2 * radians) *
                            Math.max(screen.width / video.width, screen.height / video.height);
  const mark = 'satellite 19.2E';
  const near = (spot, want, within) => spot !== null && Math.abs(spot[0] - want[0]) <= within && Math.abs(spot[1] - want[1]) <= within;

  // Held toward the satellite's magnetic azimuth and elevation: its mark in the middle.
  let spot = await spotOf(mark);
  check(spot !== null && Math.abs(spot[0] - 180) <= 0.15 * 360 && Math.abs(spot[1] - 370) <= 0.15 * 740,
        'held toward the satellite, its mark is within 15 % of the middle', JSON.stringify(spot));
  check(near(spot, [180, 370], 2), 'and within 2 px of it', JSON.stringify(spot));
  const labels = await evaluate(`[...document.querySelectorAll('#overlay [aria-label]')].map((node) => node.getAttribute('aria-label'))`);
  check(['satellite 19.2E', 'also satellite 13E', 'also satellite 28.2E', 'the Sun', 'geostationary arc', 'crosshair']
    .every((label) => labels.includes(label)) && labels.some((label) => /^obstacle 12 m away/.test(label)),
        'the marks carry labels naming what they mark', labels.join(', '));
  for (const other of look.also) {
    const want = expectedSpot({ azimuth: other.azimuth - look.declination, elevation: other.elevation }, satellite.azimuth,
                              satellite.elevation, focal(portrait), 360, 740);
    const seen = await spotOf(`also satellite ${other.satellite.longitude}E`);
    check(near(seen, want, 2), `the --also mark of ${other.satellite.longitude}E stands where the core puts it`,
          `${JSON.stringify(seen)} want ${JSON.stringify(want)}`);
  }
  // The arc passes through the satellite's mark.
  const arc = await evaluate(`document.getElementById('overlay-arc').getAttribute('d')`);
  const arcPoints = [...arc.matchAll(/(-?\d+(?:\.\d+)?) (-?\d+(?:\.\d+)?)/g)].map((m) => [Number(m[1]), Number(m[2])]);
  const arcNearest = Math.min(...arcPoints.map(([x, y]) => Math.hypot(x - 180, y - 370)));
  check(arcPoints.length > 20 && arcNearest < 6, 'the arc passes through the satellite', `${arcPoints.length} points, nearest ${arcNearest} px`);
  await shoot('web-camera.png');

  // Pitched 10° down: the mark moves up, by the focal length's share.
  await hold(satellite.azimuth, satellite.elevation - 10);
  spot = await spotOf(mark);
  let want = expectedSpot(satellite, satellite.azimuth, satellite.elevation - 10, focal(portrait), 360, 740);
  check(spot !== null && spot[1] < 370 - 100 && near(spot, want, 3), 'pitched 10° down, the mark moves up',
        `${JSON.stringify(spot)} want ${JSON.stringify(want)}`);

  // Turned 20° left in portrait the satellite is beside the picture: the arrow and the words.
  await hold(satellite.azimuth - 20, satellite.elevation + 5);
  spot = await spotOf(mark);
  const turn = await text('camera-turn');
  const arrow = await evaluate(`document.getElementById('overlay-arrow').getAttribute('display')`);
  check(spot === null && turn === 'turn 20° right, tilt 5° down' && arrow === 'inline',
        'off the screen, an arrow and "turn 20° right, tilt 5° down"', `${JSON.stringify(spot)} "${turn}" ${arrow}`);
  await shoot('web-camera-turn.png');

  // Landscape: held toward it, then turned 20° left, the mark moves right by the field of view's share.
  await page('Emulation.setDeviceMetricsOverride', landscape);
  await hold(satellite.azimuth, satellite.elevation, 90);
  spot = await spotOf(mark);
  check(near(spot, [370, 180], 2), 'in landscape, held toward the satellite, its mark is in the middle', JSON.stringify(spot));
  await hold(satellite.azimuth - 20, satellite.elevation, 90);
  spot = await spotOf(mark);
  want = expectedSpot(satellite, satellite.azimuth - 20, satellite.elevation, focal(landscape), 740, 360);
  check(spot !== null && spot[0] > 370 + 150 && near(spot, want, 3), 'turned 20° left, the mark moves right by the field of view\'s share',
        `${JSON.stringify(spot)} want ${JSON.stringify(want)} (focal ${focal(landscape).toFixed(1)} px)`);
  await shoot('web-camera-landscape.png');
  await page('Emulation.setDeviceMetricsOverride', portrait);

  // The Sun: a compass 7° off is corrected by a tap with the crosshair on the Sun's true place.
  const sun = almanacSun(time, site.latitude, site.longitude);
  const sunMagnetic = sun.azimuth - look.declination;
  await hold(satellite.azimuth + 7, satellite.elevation);
  spot = await spotOf(mark);
  check(spot !== null && Math.abs(spot[0] - 180) > 0.15 * 360, 'a compass 7° off puts the mark away from the middle', JSON.stringify(spot));
  await hold(sunMagnetic, sun.elevation);
  const sunSpot = await spotOf('the Sun');
  check(near(sunSpot, [180, 370], 3), 'the Sun\'s mark stands where the almanac puts the Sun', JSON.stringify(sunSpot));
  await hold(sunMagnetic + 7, sun.elevation);
  await click('camera-sun');
  const asked = await text('camera-calibration');
  check(/^Line up the crosshair with the Sun, then tap\./.test(asked) && /not at the Sun/.test(asked),
        'the calibration asks to line up the Sun, with the safety note', asked);
  await evaluate(`document.getElementById('overlay').dispatchEvent(new MouseEvent('click', { bubbles: true }))`);
  await until(`/^compass corrected/.test(document.getElementById('camera-calibration').textContent)`, 'the correction');
  const told = await text('camera-calibration');
  check(/^compass corrected by 7\.0° \(from the Sun at 13:00\)/.test(told), 'the correction is shown', told);
  await hold(satellite.azimuth + 7, satellite.elevation);
  spot = await spotOf(mark);
  check(near(spot, [180, 370], 3), 'after the Sun\'s correction the mark is back in the middle', JSON.stringify(spot));
  check(await text('camera-turn') === 'On target: the satellite is in the crosshair', 'and the view says so', await text('camera-turn'));
  await shoot('web-camera-corrected.png');

  // Cost: the view moving at the sensor's rate, the CPU slowed 4x.
  await page('Emulation.setCPUThrottlingRate', { rate: 4 });
  await evaluate(`window.cost = { long: [], last: performance.now(), gap: 0 };
      new PerformanceObserver((list) => { for (const entry of list.getEntries()) window.cost.long.push(entry.duration); })
        .observe({ type: 'longtask' });
      window.cost.timer = setInterval(() => { const now = performance.now();
        window.cost.gap = Math.max(window.cost.gap, now - window.cost.last); window.cost.last = now; }, 10)`);
  const started = Date.now();
  let readings = 0;
  for (let i = 0; i < 120; ++i, ++readings) {
    await page('Emulation.setSensorOverrideReadings', { type: 'absolute-orientation',
      reading: { quaternion: quaternion(satellite.azimuth + 7 + 30 * Math.sin(i / 12), satellite.elevation + 10 * Math.cos(i / 9)) } });
    await sleep(16);
  }
  await sleep(200);
  const cost = await evaluate(`(clearInterval(window.cost.timer), { long: window.cost.long, gap: window.cost.gap - 10 })`);
  await page('Emulation.setCPUThrottlingRate', { rate: 1 });
  const longest = cost.long.length ? Math.max(...cost.long) : 0;
  check(cost.long.length === 0, 'no long task (over 50 ms) while the view moves, the CPU slowed 4x',
        `${cost.long.length} long tasks, the longest ${longest.toFixed(0)} ms`);
  console.log(`  ${readings} readings in ${((Date.now() - started) / 1000).toFixed(1)} s, the CPU slowed 4x: ` +
              `${cost.long.length} long tasks; the page's longest gap between 10 ms ticks, less 10: ${cost.gap.toFixed(0)} ms`);

  // The correction is kept for the site across a reload, for 30 minutes, until cleared.
  await page('Page.reload');
  await load();
  await until(`document.body.dataset.answers === '1'`, 'the answer after the reload', 30);
  await evaluate(`document.getElementById('time').value = ${JSON.stringify(time)}`);
  await answer();
  await hold(satellite.azimuth + 7, satellite.elevation);
  await openView();
  spot = await spotOf(mark);
  check(/^compass corrected by 7\.0°/.test(await text('camera-calibration')) && near(spot, [180, 370], 3),
        'the correction is kept for the site across a reload', `${await text('camera-calibration')} ${JSON.stringify(spot)}`);
  await click('camera-close');
  await evaluate(`(() => { const fix = JSON.parse(localStorage.getItem('dishpoint.compassFix'));
      fix.at -= 31 * 60000; localStorage.setItem('dishpoint.compassFix', JSON.stringify(fix)); })()`);
  await openView();
  check(/^Compass not corrected/.test(await text('camera-calibration')), 'after 30 minutes the correction is dropped',
        await text('camera-calibration'));
  await click('camera-close');
  check(await evaluate(`document.getElementById('camera').hidden && document.getElementById('camera-video').srcObject === null`),
        'closing the view stops the camera');

  // A refused camera: said in plain words, with the Sun aid.
  await evaluate(`navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'))`);
  await openView();
  const refused = await text('camera-status');
  check(/^The camera was refused/.test(refused) && /Sun aid/.test(refused), 'a refused camera is told in plain words, with the Sun aid', refused);
  await click('camera-close');

  // No sensor: the plain message, with the Sun aid.
  await page('Emulation.setSensorOverrideEnabled', { enabled: false, type: 'absolute-orientation' });
  await page('Page.reload');
  await load();
  await until(`document.body.dataset.answers === '1'`, 'the answer after the reload', 30);
  await openView();
  await sleep(3500);
  const none = await text('camera-status');
  check(/^No orientation sensor on this phone/.test(none) && /Sun aid/.test(none), 'no sensor: the plain message, with the Sun aid', none);
  await shoot('web-camera-no-sensor.png');
  await click('camera-close');

  check(requests.length === 0, 'the camera view makes no request', requests.join('\n'));
  check(errors.length === 0, 'the camera view logs no error', errors.join('\n'));
  await finish(tally.failed === 0 ? 0 : 1);
} catch (error) {
  check(false, 'the camera test ran to its end', String(error.stack || error));
  await finish(1);
}
