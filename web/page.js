// The page's script. It reads what the user gives, passes it to dishpoint's
// own code (run in a Worker, worker.js) as a command line (longitudes always
// with E or W), and shows what that printed: the text report for the figures
// and sentences, its JSON for the few facts the page acts on, its SVG for
// the chart, and every warning it wrote. The one sum done here is the
// phone's heading against the magnetic azimuth the core gave, to say which
// way to turn; the one conversion, the Sun's instant from UTC to the
// phone's local time. The camera view's arithmetic only turns the core's
// directions (true azimuth less the core's declination, and elevation)
// into the camera's frame from the phone's orientation.
'use strict';

(function () {
  if (window.dishpointMissing && window.dishpointMissing.length > 0) return;  // told above, in view
  const $ = (id) => document.getElementById(id);
  const store = window.localStorage;
  const keys = { site: 'dishpoint.site', sites: 'dishpoint.sites', look: 'dishpoint.look', oldElements: 'dishpoint.elements' };

  // The core, in a Worker started from the module's script and WebAssembly
  // that this page carries.
  let worker = null;
  let nextRequest = 1;
  const waiting = new Map();
  function ask(type, message = {}) {
    const id = nextRequest++;
    worker.postMessage({ id, type, ...message });
    return new Promise((done, reject) => waiting.set(id, { done, reject }));
  }
  function startCore() {
    const source = new Blob([$('core').textContent], { type: 'text/javascript' });
    worker = new Worker(URL.createObjectURL(source));
    worker.onmessage = (event) => {
      const { id, failure } = event.data;
      const request = waiting.get(id);
      waiting.delete(id);
      if (failure) request.reject(new Error(failure)); else request.done(event.data);
    };
    worker.onerror = (event) => showError('The page could not start its core: ' + event.message);
    return ask('start');
  }
  const run = (args) => ask('run', { args });
  const withoutHelp = (text) => text.replace(/\nTry 'dishpoint --help'\.\n?$/, '').trim();

  // The element file: kept in IndexedDB (so that a whole catalogue fits),
  // checked by the core before it replaces the one kept.
  let elements = null;  // { name, operand, picked } of the file in use
  let satelliteNames = [];
  function database() {
    return new Promise((done, reject) => {
      const request = indexedDB.open('dishpoint', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => done(request.result);
      request.onerror = () => reject(request.error);
    });
  }
  async function stored(mode, act) {
    const db = await database();
    try {
      return await new Promise((done, reject) => {
        const transaction = db.transaction('files', mode);
        const request = act(transaction.objectStore('files'));
        transaction.oncomplete = () => done(request.result);
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error || new Error('the phone refused to store it'));
      });
    } finally {
      db.close();
    }
  }
  const readKept = () => stored('readonly', (files) => files.get('elements'));

  function age(picked) {
    const days = Math.floor((Date.now() - picked) / 86400000);
    return days < 1 ? 'today' : days === 1 ? 'yesterday' : days + ' days ago';
  }
  function showElements(note = '', first = '') {
    const status = $('elements-status');
    status.textContent = (first ? first + ' ' : '') + (elements
        ? 'Using ' + elements.name + ' (' + satelliteNames.length + ' geosynchronous objects), picked ' + age(elements.picked) +
          '. Elements go stale: pick a fresh file every few weeks.'
        : 'No element file: satellites by longitude only.') + (note ? ' ' + note : '');
    $('forget').hidden = !elements;
    suggestNames();
  }
  // Names as the user types: the first few that hold what was typed.
  function suggestNames() {
    const typed = value('satellite').toLowerCase();
    const list = $('names');
    list.replaceChildren();
    const shown = [];
    for (const name of satelliteNames) {
      if (name.toLowerCase().includes(typed)) shown.push(name);
      if (shown.length === 40) break;
    }
    list.append(...shown.map((name) => Object.assign(document.createElement('option'), { value: name })));
  }

  async function useElements(record) {
    const result = await ask('keep', { name: record.name, file: record.file });
    if (!result.kept) return result;
    elements = { name: record.name, operand: result.operand, picked: record.picked };
    satelliteNames = result.names;
    return result;
  }
  async function pickElements(event) {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    $('elements-status').textContent = 'Checking ' + file.name + '...';
    const record = { name: file.name, file, picked: Date.now() };
    const result = await useElements(record);
    if (!result.kept) {
      const refused = 'Refused ' + file.name + ': ' + result.err.replace(/^dishpoint: /, '') + '.';
      if (elements) $('elements-status').textContent = refused + ' Still using ' + elements.name + '.';
      else showElements('', refused);
      return;
    }
    try {
      await stored('readwrite', (files) => files.put(record, 'elements'));
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
      showElements();
    } catch (error) {
      showElements('This phone would not keep it (' + (error && error.message) + '): it is used until the page is closed.');
    }
  }
  async function forgetElements() {
    await ask('forget');
    await stored('readwrite', (files) => files.delete('elements')).catch(() => {});
    const name = elements ? elements.name : 'the file';
    elements = null;
    satelliteNames = [];
    showElements('Forgot ' + name + '.');
  }
  async function restoreElements() {
    // An earlier version of the page kept the file's text in localStorage.
    const old = store.getItem(keys.oldElements);
    if (old) {
      store.removeItem(keys.oldElements);
      const { name, text, picked } = JSON.parse(old);
      const record = { name: name === '/elements/picked' ? 'elements.txt' : name, file: new Blob([text]), picked };
      if ((await useElements(record)).kept) await stored('readwrite', (files) => files.put(record, 'elements')).catch(() => {});
    }
    const record = await readKept().catch(() => undefined);
    if (record && !elements) {
      const result = await useElements(record);
      if (!result.kept) {
        showElements('The kept file ' + record.name + ' is refused now: ' + result.err.replace(/^dishpoint: /, ''));
        return;
      }
    }
    showElements();
  }

  function value(id) { return $(id).value.trim(); }

  // The site: the typed fields or the pasted pair, whichever was edited last.
  let siteFrom = 'typed';
  function site() {
    return { latitude: value('latitude'), longitude: value('longitude'), pasted: value('pasted'), height: value('height'), from: siteFrom };
  }
  function siteOperands(s) { return s.from === 'pasted' && s.pasted ? [s.pasted] : [s.longitude, s.latitude]; }
  function siteWords(s) {
    return s.from === 'pasted' && s.pasted ? 'the pasted pair ' + s.pasted : 'the typed fields ' + s.latitude + ' ' + s.longitude;
  }
  function showSiteSource() {
    const s = site();
    const other = s.from === 'pasted' ? (s.latitude || s.longitude) : s.pasted;
    $('site-source').textContent = other ? 'The answer uses ' + siteWords(s) + ', edited last.' : '';
  }
  function showSite(s) {
    $('latitude').value = s.latitude || '';
    $('longitude').value = s.longitude || '';
    $('pasted').value = s.pasted || '';
    $('height').value = s.height || '';
    siteFrom = s.from || (s.pasted ? 'pasted' : 'typed');
    showSiteSource();
  }

  // A longitude (19.2E, 0:7:12W, 19°12'E, 0) names no satellite of a file:
  // its look never reads the elements.
  const isLongitude = (text) => /^[+-]?\d[\d.:°'′"″ ]*[EW]$/i.test(text) || /^[+-]?0*(\.0*)?$/.test(text);

  // The options every run shares: time, elements, height.
  function common() {
    const args = [];
    if (value('time')) args.push('--time=' + value('time'));
    if (elements && !isLongitude(value('satellite'))) args.push('--elements=' + elements.operand);
    const s = site();
    if (s.height) args.push('--height=' + s.height);
    return args;
  }

  function lookOptions() {
    const args = [];
    if (value('dish')) args.push('--dish=' + value('dish'));
    if (value('frequency')) args.push('--frequency=' + value('frequency'));
    if (value('obstacle-distance') || value('obstacle-height')) {
      const parts = [value('obstacle-distance'), value('obstacle-height')];
      if (value('obstacle-bearing')) parts.push(value('obstacle-bearing'));
      args.push('--obstacle=' + parts.join(':'));
    }
    for (const other of value('also').split(',').map((name) => name.trim()).filter(Boolean)) args.push('--also=' + other);
    if ($('track').checked) args.push('--track=24h');
    return args;
  }

  // The report's "Label: value" lines as pairs; its sentences and a
  // table's rows kept whole.
  function reportLines(text) {
    return text.split('\n').filter((line) => line.length > 0).map((line) => {
      const match = /^([A-Z][^:]*):\s+(.*)$/.exec(line);
      return match ? { label: match[1], value: match[2] } : { label: '', value: line };
    });
  }

  // The card: the figures to aim by and every verdict, first.
  const cardLabels = ['Satellite', 'Elevation', 'Azimuth', 'LNB skew', 'Obstacle', 'Horizon', 'Fixed dish', 'Sun at azimuth'];
  const keyLabels = ['Elevation', 'Azimuth', 'LNB skew'];
  function addLine(parent, className, text, label = '') {
    const line = document.createElement('p');
    line.className = className;
    if (label) {
      const term = document.createElement('span');
      term.className = 'label';
      term.textContent = label + ': ';
      line.append(term);
    }
    line.append(text);
    parent.append(line);
    return line;
  }
  function showCard(lines, warnings) {
    const card = $('card');
    card.replaceChildren();
    for (const { label, value: shown } of lines) {
      if (label && cardLabels.includes(label)) {
        addLine(card, keyLabels.includes(label) ? 'key' : label === 'Satellite' ? 'name' : 'verdict', shown, label);
      } else if (!label && !/^ /.test(shown)) {
        addLine(card, 'verdict', shown);  // a sentence of the core's: below the horizon, blocked...
      }
    }
    for (const warning of warnings) addLine(card, 'warning', warning.replace(/^dishpoint: /, ''), 'Warning');
  }
  function showFields(lines) {
    const list = $('fields');
    list.replaceChildren();
    for (const { label, value: shown } of lines) {
      if (!label) continue;
      const term = document.createElement('dt');
      term.textContent = label;
      const detail = document.createElement('dd');
      detail.textContent = shown;
      list.append(term, detail);
    }
  }

  function showError(text) {
    const error = $('error');
    error.textContent = withoutHelp(text);
    error.hidden = error.textContent.length === 0;
    if (!error.hidden) $('answer').hidden = false;
  }

  // The form folded into one line once answered; Edit opens it again.
  function fold(folded) {
    const s = site();
    // Each input whole on its line: a time is not broken at its hyphens.
    const token = (text) => Object.assign(document.createElement('span'), { className: 'token', textContent: text });
    $('summary-text').replaceChildren(token(value('satellite') || '(no satellite)'), ' from ',
        token(siteOperands(s).join(' ')), s.height ? ', ' + s.height + ' m, ' : ', ', token(value('time') || 'now'));
    $('summary').hidden = !folded;
    $('look').hidden = folded;
    $('edit').setAttribute('aria-expanded', String(!folded));
  }

  // The Sun aid: the core's instants on the look's date and the next, the
  // next one above the horizon told in the phone's local time.
  const localTime = (instant) => new Date(instant).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
  const localDate = (instant) => new Date(instant).toLocaleDateString([], { weekday: 'long', day: 'numeric', month: 'long' });
  const utcTime = (instant) => instant.slice(11, 16);
  async function sunAid(base, operands, lookTime) {
    const day = (offset) => new Date(Date.parse(lookTime) + offset * 86400000).toISOString().replace(/\.\d+Z$/, 'Z');
    for (const offset of [0, 1]) {
      const sun = await run([...base, '--time=' + day(offset), '--sun-bearing', '--format=json', ...operands]);
      if (sun.status !== 0 && !sun.out) return withoutHelp(sun.err).replace(/^dishpoint: /, '');
      const instants = (JSON.parse(sun.out.split('\n')[0]).sun_bearing || [])
          .filter((at) => Date.parse(at.time) >= Date.parse(lookTime));
      const text = await run([...base, '--time=' + day(offset), '--sun-bearing', ...operands]);
      const line = reportLines(text.out).find((entry) => entry.label === 'Sun at azimuth');
      const core = line ? '\n(' + line.label + ': ' + line.value + ')' : '';
      const next = instants.find((at) => at.sun_elevation > 0);
      if (next) {
        return (offset === 0 ? 'Today' : 'None left today; ' + localDate(next.time)) + ' at ' + localTime(next.time) +
            ' local time (' + utcTime(next.time) + ' UTC) the Sun stands in the satellite\'s direction: ' +
            'turn the dish to face the Sun; a post\'s shadow then points straight away from the satellite.' + core;
      }
      if (offset === 0 && instants.length > 0) {
        return 'None today: when the Sun stands at the satellite\'s azimuth, at ' + localTime(instants[0].time) +
            ' local time (' + utcTime(instants[0].time) + ' UTC), it is below the horizon.' + core;
      }
      if (offset === 1) return 'None today: the Sun stands at the satellite\'s azimuth above the horizon neither today nor tomorrow.' + core;
    }
    return '';
  }

  // One answer at a time; a Show pressed meanwhile answers once more after it.
  let answering = false;
  let again = false;
  let answers = 0;
  async function answer() {
    if (answering) { again = true; return; }
    answering = true;
    try {
      do {
        again = false;
        await answerOnce();
      } while (again);
    } finally {
      answering = false;
      document.body.dataset.answers = String(++answers);  // for the tests: the whole answer is shown
    }
  }
  async function answerOnce() {
    $('answer').hidden = false;
    const s = site();
    const operands = [value('satellite'), ...siteOperands(s)];
    const base = [...common(), ...lookOptions()];
    const text = await run([...base, ...operands]);
    const json = await run([...base, '--format=json', ...operands]);
    clearTurn();
    magneticAzimuth = null;
    lastLook = null;
    $('camera-open').hidden = true;
    const lines = reportLines(text.out);
    const worked = text.out.length > 0;
    showError(worked ? '' : text.err);
    showCard(lines, worked ? withoutHelp(text.err).split('\n').filter(Boolean) : []);
    showFields(lines);
    $('report').textContent = text.out + (text.err ? '\n' + text.err : '');
    $('used').textContent = worked ? 'For the site from ' + siteWords(s) + (elements && common().some((arg) => arg.startsWith('--elements'))
        ? ', with the elements of ' + elements.name : '') + '.' : '';
    if ($('track').checked && (!value('dish') || !value('frequency'))) {
      addLine($('card'), 'verdict', 'No verdict on a fixed dish: give the dish\'s diameter and the frequency (Edit).');
    }
    $('chart').replaceChildren();
    $('sun').textContent = '';
    $('more').hidden = !worked;
    if (!worked) {
      fold(false);
      return;
    }
    fold(true);
    store.setItem(keys.site, JSON.stringify(s));
    store.setItem(keys.look, JSON.stringify({ satellite: value('satellite') }));
    let look = null;
    if (json.out) {
      look = JSON.parse(json.out.split('\n')[0]);
      if (typeof look.azimuth_magnetic === 'number') magneticAzimuth = look.azimuth_magnetic;
      lastLook = { look, base };
      $('camera-open').hidden = false;
    }
    warnings = withoutHelp(text.err).split('\n').filter(Boolean).map((line) => line.replace(/^dishpoint: /, ''));
    updateTurn();
    const chart = await run([...base, '--svg=-', ...operands]);
    if (chart.status === 0) showChart(chart.out);
    $('sun').textContent = look ? await sunAid(common(), operands, look.time) : '';
  }

  // The chart at its own size (its text then 12 px and up), scrolled to the satellite.
  function showChart(text) {
    const svg = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
    if (svg.nodeName !== 'svg') return;
    const box = $('chart');
    box.append(document.importNode(svg, true));
    const marker = box.querySelector('circle[fill="#d62728"][stroke]');
    if (marker) {
      const where = marker.getBoundingClientRect();
      const frame = box.getBoundingClientRect();
      box.scrollLeft = Math.max(0, where.left - frame.left + box.scrollLeft - frame.width / 2);
    }
  }

  // The fixed dish's verdict needs the beamwidth: the dish's diameter and the frequency.
  function showFixedNeeds() {
    const needs = [];
    if (!value('dish')) needs.push('the dish\'s diameter');
    if (!value('frequency')) needs.push('the frequency it receives');
    $('fixed-needs').textContent = $('track').checked && needs.length
        ? 'For a verdict on the fixed dish, give ' + needs.join(' and ') + ' below.' : '';
  }

  function savedSites() { return JSON.parse(store.getItem(keys.sites) || '[]'); }
  function listSites(chosen = '') {
    const select = $('sites');
    select.replaceChildren();
    const sites = savedSites();
    const none = document.createElement('option');
    none.value = '';
    none.textContent = sites.length ? '(pick a saved site)' : '(none saved)';
    select.append(none);
    sites.forEach((s, index) => {
      const option = document.createElement('option');
      option.value = String(index);
      option.textContent = s.name;
      option.selected = s.name === chosen;
      select.append(option);
    });
  }
  function saveSite() {
    const s = site();
    const name = value('site-name') || siteOperands(s).join(' ');
    const sites = savedSites().filter((saved) => saved.name !== name);
    sites.push({ ...s, name });
    store.setItem(keys.sites, JSON.stringify(sites));
    store.setItem(keys.site, JSON.stringify(s));
    listSites(name);
    $('save-status').textContent = 'Saved as ' + name + '.';
  }
  function chosenSite() {
    const index = $('sites').value;
    return index === '' ? null : { index: Number(index), site: savedSites()[Number(index)] };
  }
  function renameSite() {
    const chosen = chosenSite();
    const name = value('site-name');
    if (!chosen) { $('save-status').textContent = 'Pick a saved site to rename.'; return; }
    if (!name) { $('save-status').textContent = 'Type its new name in "A name to save this site under".'; return; }
    const sites = savedSites();
    sites[chosen.index].name = name;
    // A site already saved under the new name gives way to the renamed one.
    store.setItem(keys.sites, JSON.stringify(sites.filter((saved, index) => index === chosen.index || saved.name !== name)));
    listSites(name);
    $('save-status').textContent = 'Renamed ' + chosen.site.name + ' to ' + name + '.';
  }
  function deleteSite() {
    const chosen = chosenSite();
    if (!chosen) { $('save-status').textContent = 'Pick a saved site to delete.'; return; }
    store.setItem(keys.sites, JSON.stringify(savedSites().filter((saved, index) => index !== chosen.index)));
    listSites();
    $('save-status').textContent = 'Deleted ' + chosen.site.name + '.';
  }

  function locate() {
    const status = $('locate-status');
    if (!navigator.geolocation) {
      status.textContent = 'This browser cannot tell the location: type it below.';
      return;
    }
    status.textContent = 'Finding your location...';
    navigator.geolocation.getCurrentPosition((position) => {
      const { latitude, longitude, accuracy } = position.coords;
      $('latitude').value = Math.abs(latitude) + (latitude < 0 ? 'S' : 'N');
      $('longitude').value = Math.abs(longitude) + (longitude < 0 ? 'W' : 'E');
      siteFrom = 'typed';
      showSiteSource();
      status.textContent = 'Located within about ' + Math.round(accuracy) + ' m.';
    }, (error) => {
      status.textContent = 'No location (' + error.message + '): type it below.';
    }, { enableHighAccuracy: true, timeout: 20000 });
  }

  // The compass: the phone's heading, degrees clockwise from magnetic north,
  // from whichever of the phone's routes gives readings first.
  let magneticAzimuth = null;  // of the last answer, degrees clockwise from magnetic north
  let lastLook = null;  // the last answer's JSON and options, for the camera view
  let warnings = [];  // the core's, of the last answer
  let heading = null;
  let compassOn = false;
  function clearTurn() {
    $('turn').textContent = '';
  }
  function updateTurn() {
    if (!compassOn) return;
    if (magneticAzimuth === null) {
      $('turn').textContent = 'No magnetic azimuth for this answer' +
          (warnings.length ? ': ' + warnings.join(' ') : '.') + ' Use the Sun aid instead.';
      return;
    }
    if (heading === null) return;
    const fix = compassFix();
    const fixed = fix ? heading - fix.degrees : heading;
    $('heading').textContent = 'Phone heading: ' + Math.round((fixed + 360) % 360) + '° magnetic' + (fix ? ', ' + fixText(fix) : '');
    const off = ((magneticAzimuth - fixed + 540) % 360) - 180;
    $('turn').textContent = Math.abs(off) <= 2 ? 'On target'
        : 'Turn ' + Math.round(Math.abs(off)) + '° ' + (off > 0 ? 'right' : 'left');
  }
  function reading(degrees) {
    heading = degrees;
    updateTurn();
  }
  async function startCompass() {
    if (compassOn) return;
    compassOn = true;
    $('heading').textContent = 'Reading the compass...';
    updateTurn();
    const tried = [];
    // Safari asks first, and only after a tap: its heading comes with each event.
    if (typeof DeviceOrientationEvent !== 'undefined' && DeviceOrientationEvent.requestPermission) {
      tried.push('orientation events');
      try {
        if (await DeviceOrientationEvent.requestPermission() === 'granted') {
          window.addEventListener('deviceorientation', (event) => {
            if (typeof event.webkitCompassHeading === 'number') reading(event.webkitCompassHeading);
          });
        }
      } catch (error) { /* refused: the other routes, or none */ }
    }
    if ('AbsoluteOrientationSensor' in window) {
      tried.push('the orientation sensor');
      try {
        const sensor = new window.AbsoluteOrientationSensor({ frequency: 10 });
        sensor.addEventListener('reading', () => {
          const [x, y, z, w] = sensor.quaternion;
          // The phone's top in the Earth's east-north-up frame.
          const east = 2 * (x * y - w * z);
          const north = 1 - 2 * (x * x + z * z);
          reading((Math.atan2(east, north) * 180 / Math.PI + 360) % 360);
        });
        sensor.addEventListener('error', () => {});
        sensor.start();
      } catch (error) { /* no such sensor here: the other routes */ }
    }
    if ('ondeviceorientationabsolute' in window) {
      tried.push('absolute orientation events');
      window.addEventListener('deviceorientationabsolute', (event) => {
        if (event.absolute && typeof event.alpha === 'number') reading((360 - event.alpha) % 360);
      });
    }
    setTimeout(() => {
      if (heading !== null) return;
      $('heading').textContent = 'No compass on this phone: it gave no heading in 3 s' +
          (tried.length ? ' (tried ' + tried.join(', ') + ')' : '') + '. Use the Sun aid above instead.';
    }, 3000);
  }

  // The camera view: the rear camera across the screen and, over it, the
  // directions the core gave (the arc, the satellites, the obstacles, the
  // Sun), each turned into the camera's frame from the phone's orientation.
  // The sensor's north is magnetic, so a direction stands at its true
  // azimuth less the core's declination, less the compass's own error where
  // the Sun has measured it. Nothing of the picture is kept or sent.
  const view = {
    open: false, stream: null, sensor: null, listeners: [], timer: 0, frame: 0,
    sky: null,           // the directions to draw, from the core: { satellite, also, arc, obstacles, sun, ... }
    raw: null,           // the last orientation, a quaternion [x, y, z, w] (device frame into east-north-up)
    calibrating: false,
  };
  const fixKey = 'dishpoint.compassFix';
  const fixMinutes = 30;
  const radians = Math.PI / 180;
  const signed = (degrees) => ((degrees % 360) + 540) % 360 - 180;
  // A unit vector (east, north, up) toward a magnetic azimuth and an elevation, degrees.
  const toward = (azimuth, elevation) => [Math.sin(azimuth * radians) * Math.cos(elevation * radians),
    Math.cos(azimuth * radians) * Math.cos(elevation * radians), Math.sin(elevation * radians)];
  // The quaternion product a ⊗ b, each [x, y, z, w].
  function product([ax, ay, az, aw], [bx, by, bz, bw]) {
    return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
      aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz];
  }
  const about = (axis, degrees) => {
    const half = degrees * radians / 2;
    const q = [0, 0, 0, Math.cos(half)];
    q[axis] = Math.sin(half);
    return q;
  };
  // The vector v of the device's frame in east-north-up, for the rotation q.
  function rotate([x, y, z, w], [vx, vy, vz]) {
    const tx = 2 * (y * vz - z * vy);
    const ty = 2 * (z * vx - x * vz);
    const tz = 2 * (x * vy - y * vx);
    return [vx + w * tx + y * tz - z * ty, vy + w * ty + z * tx - x * tz, vz + w * tz + x * ty - y * tx];
  }
  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

  // The compass's error measured on the Sun, kept for the site for 30 minutes.
  function compassFix() {
    const fix = JSON.parse(store.getItem(fixKey) || 'null');
    if (!fix || !lastLook || fix.site !== siteKey(lastLook.look) || Date.now() - fix.at > fixMinutes * 60000) return null;
    return fix;
  }
  const siteKey = (look) => look.observer.latitude.toFixed(4) + ',' + look.observer.longitude.toFixed(4);
  const fixText = (fix) => 'compass corrected by ' + Math.abs(fix.degrees).toFixed(1) + '° (from the Sun at ' + localTime(fix.sun) + ')';

  // What the view draws, asked of the core: the look's own JSON for the
  // satellite and the --also ones, one batch run for the arc every half
  // degree of longitude, the obstacles' tops, and the Sun at the look's time.
  async function skyOf(look, base) {
    const site = look.observer;
    const where = [Math.abs(site.longitude) + (site.longitude < 0 ? 'W' : 'E'), Math.abs(site.latitude) + (site.latitude < 0 ? 'S' : 'N')];
    const declination = typeof look.declination === 'number' ? look.declination : null;
    const magnetic = (azimuth) => azimuth - (declination || 0);
    const sky = {
      site: siteKey(look), declination, source: look.declination_source,
      satellite: { name: look.satellite.name || value('satellite'), at: toward(magnetic(look.azimuth), look.elevation),
                   azimuth: magnetic(look.azimuth), elevation: look.elevation },
      also: (look.also || []).map((other) => ({ name: other.satellite.name || formatLongitude(other.satellite.longitude),
                                                at: toward(magnetic(other.azimuth), other.elevation) })),
      arc: [], obstacles: [], level: [], sun: null, time: look.time,
    };
    for (let azimuth = 0; azimuth <= 360; azimuth += 2) sky.level.push(toward(azimuth, 0));
    if (look.arc) {
      const west = look.arc.west;
      const east = look.arc.east <= west ? look.arc.east + 360 : look.arc.east;
      const longitudes = [];
      for (let at = west; at < east; at += 0.5) longitudes.push(at);
      longitudes.push(east);
      const height = base.find((arg) => arg.startsWith('--height='));
      const lines = longitudes.map((at) => formatLongitude(((at + 540) % 360) - 180) + ' ' + where.join(' ')).join('\n') + '\n';
      const batch = await ask('run', { args: ['--batch', '--format=json', '--time=' + look.time, ...(height ? [height] : [])], input: lines });
      for (const line of batch.out.split('\n')) {
        if (!line) continue;
        const point = JSON.parse(line);
        if (typeof point.elevation === 'number') sky.arc.push(toward(magnetic(point.azimuth), point.elevation));
      }
    }
    for (const obstacle of look.obstacles || []) {
      const azimuth = typeof obstacle.azimuth === 'number' ? obstacle.azimuth : look.azimuth;
      const { elevation } = await ask('top', { distance: obstacle.distance_m, height: obstacle.height_m });
      const half = typeof obstacle.half_width === 'number' ? obstacle.half_width : 1;
      sky.obstacles.push({ name: 'obstacle ' + obstacle.distance_m + ' m away, ' + obstacle.height_m + ' m high',
        corners: [toward(magnetic(azimuth - half), elevation), toward(magnetic(azimuth + half), elevation),
                  toward(magnetic(azimuth + half), 0), toward(magnetic(azimuth - half), 0)] });
    }
    await sunOf(sky, look, value('time') ? look.time : new Date().toISOString());
    return sky;
  }
  // The Sun at an instant (the look's chosen time, else now), from the core.
  async function sunOf(sky, look, time) {
    const site = look.observer;
    const sun = await ask('sun', { latitude: site.latitude, longitude: site.longitude, height: site.height_m,
                                   seconds: Date.parse(time) / 1000 });
    sky.sun = { azimuth: sun.azimuth, elevation: sun.elevation, at: toward(sun.azimuth - (sky.declination || 0), sun.elevation), time };
    if (sky.marks) sky.marks[sky.marks.length - 1].at = sky.sun.at;
  }
  function formatLongitude(longitude) {
    return longitude === 0 ? '0' : Math.abs(longitude) + (longitude < 0 ? 'W' : 'E');
  }

  // The overlay's marks, made once per answer; each frame only moves them.
  const svgNode = (name, attributes = {}) => {
    const node = document.createElementNS('http://www.w3.org/2000/svg', name);
    for (const [key, text] of Object.entries(attributes)) node.setAttribute(key, text);
    return node;
  };
  function mark(kind, label, text) {
    const group = svgNode('g', { class: 'mark ' + kind, role: 'img', 'aria-label': label, display: 'none' });
    group.append(svgNode('circle', { r: kind === 'sun' ? 16 : 14 }));
    const words = svgNode('text', { x: 20, y: -18 });
    words.textContent = text;
    group.append(words);
    $('overlay-marks').append(group);
    return group;
  }
  function buildMarks() {
    const sky = view.sky;
    $('overlay-marks').replaceChildren();
    $('overlay-obstacles').replaceChildren();
    sky.marks = [{ node: mark('satellite', 'satellite ' + sky.satellite.name, sky.satellite.name), at: sky.satellite.at }];
    for (const other of sky.also) sky.marks.push({ node: mark('also', 'also satellite ' + other.name, other.name), at: other.at });
    sky.marks.push({ node: mark('sun', 'the Sun' + (sky.sun.elevation < 0 ? ', below the horizon' : ''), 'Sun'), at: sky.sun.at });
    for (const obstacle of sky.obstacles) {
      const group = svgNode('g', { class: 'obstacle', role: 'img', 'aria-label': obstacle.name });
      group.append(svgNode('path', { d: '' }));
      $('overlay-obstacles').append(group);
      obstacle.node = group.firstChild;
    }
  }

  // The camera's frame: its axes in east-north-up, its focal length in
  // screen pixels. The video fills the screen (object-fit: cover), so the
  // field of view across the video's long side is shared over its scaled size.
  const fieldOfView = 65;  // degrees across the long side: a phone's main camera (about 26 mm)
  function cameraFrame(q) {
    const angle = (screen.orientation ? screen.orientation.angle : window.orientation || 0) * radians;
    const width = window.innerWidth;
    const height = window.innerHeight;
    const video = $('camera-video');
    const videoWidth = video.videoWidth || width;
    const videoHeight = video.videoHeight || height;
    const scale = Math.max(width / videoWidth, height / videoHeight);
    const focal = Math.max(videoWidth, videoHeight) / 2 / Math.tan(fieldOfView / 2 * radians) * scale;
    return { width, height, focal,
      right: rotate(q, [Math.cos(angle), -Math.sin(angle), 0]), up: rotate(q, [Math.sin(angle), Math.cos(angle), 0]),
      forward: rotate(q, [0, 0, -1]) };
  }
  // Where a direction falls on the screen: [x, y], or null behind the camera.
  function place(frame, at) {
    const depth = dot(at, frame.forward);
    if (depth < 0.02) return null;
    return [frame.width / 2 + frame.focal * dot(at, frame.right) / depth, frame.height / 2 - frame.focal * dot(at, frame.up) / depth];
  }
  function line(frame, points, closed = false) {
    let path = '';
    let pen = false;
    for (const at of points) {
      const spot = place(frame, at);
      if (!spot) { pen = false; continue; }
      path += (pen ? 'L' : 'M') + spot[0].toFixed(1) + ' ' + spot[1].toFixed(1);
      pen = true;
    }
    return closed && path ? path + 'Z' : path;
  }
  const onScreen = (frame, spot) => spot && spot[0] >= 0 && spot[0] <= frame.width && spot[1] >= 0 && spot[1] <= frame.height;

  // The orientation with the Sun's correction: the east-north-up frame turned
  // about the vertical, so that every heading drops by the compass's error.
  function corrected(q) {
    const fix = compassFix();
    return fix ? product(about(2, fix.degrees), q) : q;
  }
  function draw() {
    view.frame = 0;
    if (!view.open || !view.raw || !view.sky) return;
    const frame = cameraFrame(corrected(view.raw));
    const sky = view.sky;
    $('overlay').setAttribute('viewBox', '0 0 ' + frame.width + ' ' + frame.height);
    $('overlay-arc').setAttribute('d', line(frame, sky.arc));
    $('overlay-level').setAttribute('d', line(frame, sky.level));
    for (const obstacle of sky.obstacles) obstacle.node.setAttribute('d', line(frame, obstacle.corners, true));
    let satellite = null;
    for (const { node, at } of sky.marks) {
      const spot = place(frame, at);
      if (node === sky.marks[0].node) satellite = spot;
      if (onScreen(frame, spot)) {
        node.setAttribute('transform', 'translate(' + spot[0].toFixed(1) + ' ' + spot[1].toFixed(1) + ')');
        node.setAttribute('display', 'inline');
      } else {
        node.setAttribute('display', 'none');
      }
    }
    const middle = [frame.width / 2, frame.height / 2];
    $('overlay-crosshair').firstChild.setAttribute('d', 'M' + (middle[0] - 30) + ' ' + middle[1] + 'h22m16 0h22M' + middle[0] + ' ' +
        (middle[1] - 30) + 'v22m0 16v22');
    // Which way the satellite is, in the phone's own terms.
    const heading = Math.atan2(frame.forward[0], frame.forward[1]) / radians;
    const pitch = Math.asin(Math.max(-1, Math.min(1, frame.forward[2]))) / radians;
    const turn = signed(sky.satellite.azimuth - heading);
    const tilt = sky.satellite.elevation - pitch;
    const arrow = $('overlay-arrow');
    let words;
    if (onScreen(frame, satellite)) {
      arrow.setAttribute('display', 'none');
      const off = Math.acos(Math.max(-1, Math.min(1, dot(sky.satellite.at, frame.forward)))) / radians;
      words = off <= 1.5 ? 'On target: the satellite is in the crosshair' : 'The satellite is in view: bring it to the crosshair';
    } else {
      const parts = [];
      if (Math.round(Math.abs(turn)) > 0) parts.push('turn ' + Math.round(Math.abs(turn)) + '° ' + (turn < 0 ? 'left' : 'right'));
      if (Math.round(Math.abs(tilt)) > 0) parts.push('tilt ' + Math.round(Math.abs(tilt)) + '° ' + (tilt < 0 ? 'down' : 'up'));
      words = parts.join(', ') || 'turn round';
      // The arrow points at the satellite across the screen, or, behind the camera, the way to turn.
      const across = satellite ? [satellite[0] - middle[0], satellite[1] - middle[1]]
                               : [turn < 0 ? -1 : 1, tilt < 0 ? 0.3 : -0.3];
      const angle = Math.atan2(across[1], across[0]);
      const reach = Math.min(frame.width, frame.height) * 0.32;
      arrow.setAttribute('transform', 'translate(' + (middle[0] + reach * Math.cos(angle)).toFixed(1) + ' ' +
          (middle[1] + reach * Math.sin(angle)).toFixed(1) + ') rotate(' + (angle / radians).toFixed(1) + ')');
      arrow.setAttribute('display', 'inline');
    }
    if ($('camera-turn').textContent !== words) $('camera-turn').textContent = words;
  }
  function orientation(q) {
    view.raw = q;
    if (view.noSensor) {
      view.noSensor = false;
      $('camera-status').textContent = '';
      showCalibration();
    }
    if (!view.frame) view.frame = requestAnimationFrame(draw);
  }

  // The routes to the phone's orientation, tried in turn; each gives a quaternion.
  // W3C's DeviceOrientationEvent angles (Z-X'-Y'', degrees) as a quaternion.
  const fromAngles = (alpha, beta, gamma) => product(product(about(2, alpha), about(0, beta)), about(1, gamma));
  function listen(target, name, handler) {
    target.addEventListener(name, handler);
    view.listeners.push(() => target.removeEventListener(name, handler));
  }
  async function followOrientation(permission) {
    const tried = [];
    if (permission) {
      tried.push('orientation events');
      // Safari: the heading of the camera's side, clockwise from magnetic north, with each event.
      if (await permission === 'granted') {
        listen(window, 'deviceorientation', (event) => {
          if (typeof event.webkitCompassHeading === 'number' && event.beta !== null) {
            orientation(fromAngles(360 - event.webkitCompassHeading, event.beta, event.gamma));
          }
        });
      }
    }
    if ('AbsoluteOrientationSensor' in window) {
      tried.push('the orientation sensor');
      try {
        const sensor = new window.AbsoluteOrientationSensor({ frequency: 60 });
        sensor.addEventListener('reading', () => orientation(Array.from(sensor.quaternion)));
        sensor.addEventListener('error', () => {});
        sensor.start();
        view.sensor = sensor;
      } catch (error) { /* none here: the other routes */ }
    }
    if ('ondeviceorientationabsolute' in window) {
      tried.push('absolute orientation events');
      listen(window, 'deviceorientationabsolute', (event) => {
        if (event.absolute && typeof event.alpha === 'number') orientation(fromAngles(event.alpha, event.beta, event.gamma));
      });
    }
    view.timer = setTimeout(() => {
      if (view.raw) return;
      view.noSensor = true;
      showCalibration();
      $('camera-status').textContent = 'No orientation sensor on this phone: it told nothing of where the camera points in 3 s' +
          (tried.length ? ' (tried ' + tried.join(', ') + ')' : '') + ', so the arc cannot be drawn over the picture. ' + sunWords();
    }, 3000);
  }
  const sunWords = () => 'Use the Sun aid instead: ' + ($('sun').textContent.split('\n')[0] || 'the card gives the satellite\'s elevation and azimuth.');

  function showCalibration() {
    const fix = compassFix();
    $('camera-clear').hidden = !fix;
    const sky = view.sky;
    let words = fix ? fixText(fix) + '.' : 'Compass not corrected: correct it by the Sun.';
    if (view.calibrating) {
      words = 'Line up the crosshair with the Sun, then tap. Look at the screen, not at the Sun: never look at the Sun ' +
          'itself. Too bright to frame? ' + sunWords();
    }
    $('camera-calibration').textContent = words;
    $('camera-sun').textContent = view.calibrating ? 'Tap: the Sun is in the crosshair' : 'Correct by the Sun';
    $('camera-sun').disabled = !sky || sky.sun.elevation < 1 || view.noSensor;
    if (view.noSensor) {
      $('camera-calibration').textContent = '';
    } else if (sky && sky.sun.elevation < 1 && !view.calibrating) {
      $('camera-calibration').textContent = words + ' The Sun is below the horizon now, so it cannot correct the compass.';
    }
    $('camera-note').textContent = !sky ? '' : sky.declination === null
      ? 'dishpoint has no magnetic declination for this date: directions are drawn by true azimuth, right only once the Sun has corrected the compass.'
      : 'Directions drawn at their magnetic azimuths, as the phone\'s compass reads them (dishpoint\'s ' + sky.source +
        ' declination ' + Math.abs(sky.declination).toFixed(2) + '°' + (sky.declination < 0 ? 'W' : 'E') +
        '); the sky as at ' + localTime(sky.time) + '; field of view ' + fieldOfView +
        '° across the picture\'s long side, a phone\'s usual. A phone\'s compass is often off by degrees near steel ' +
        '(railings, dishes, cars): the Sun corrects it. Nothing of the picture is kept or sent.';
  }
  // The tap with the Sun in the crosshair: the camera's heading by the sensor,
  // less the Sun's magnetic azimuth by the core, is the compass's error.
  async function takeSun() {
    if (!view.raw) {
      $('camera-calibration').textContent = 'No reading of the phone\'s orientation yet: the Sun cannot correct it.';
      return;
    }
    const frame = cameraFrame(view.raw);
    const heading = Math.atan2(frame.forward[0], frame.forward[1]) / radians;
    const pitch = Math.asin(Math.max(-1, Math.min(1, frame.forward[2]))) / radians;
    if (!value('time')) await sunOf(view.sky, lastLook.look, new Date().toISOString());
    const sun = view.sky.sun;
    view.calibrating = false;
    if (Math.abs(pitch - sun.elevation) > 8) {
      showCalibration();
      $('camera-calibration').textContent = 'The crosshair was ' + Math.round(Math.abs(pitch - sun.elevation)) + '° ' +
          (pitch > sun.elevation ? 'above' : 'below') + ' the Sun: line it up and tap again.';
      return;
    }
    const degrees = signed(heading - (sun.azimuth - (view.sky.declination || 0)));
    store.setItem(fixKey, JSON.stringify({ site: view.sky.site, degrees, at: Date.now(), sun: sun.time }));
    showCalibration();
    updateTurn();
    draw();
  }

  async function openCamera() {
    if (view.open || !lastLook) return;
    view.open = true;
    view.raw = null;
    view.noSensor = false;
    view.calibrating = false;
    $('camera').hidden = false;
    document.documentElement.classList.add('camera-open');
    $('camera-turn').textContent = '';
    $('camera-status').textContent = 'Opening the camera...';
    // Safari asks for the motion sensor only now, within the tap.
    // Both asked at once, within the tap; each answer is taken as it comes.
    const permission = typeof DeviceOrientationEvent !== 'undefined' && DeviceOrientationEvent.requestPermission
      ? DeviceOrientationEvent.requestPermission().catch(() => 'refused') : null;
    const camera = (navigator.mediaDevices && navigator.mediaDevices.getUserMedia
      ? navigator.mediaDevices.getUserMedia({ video: { facingMode: { ideal: 'environment' }, width: { ideal: 1920 }, height: { ideal: 1080 } }, audio: false })
      : Promise.reject(Object.assign(new Error('no camera'), { name: 'NoMediaDevices' })))
      .then((stream) => ({ stream }), (error) => ({ error }));
    $('camera-close').focus();
    view.sky = await skyOf(lastLook.look, lastLook.base);
    buildMarks();
    showCalibration();
    followOrientation(permission);
    // The Sun moves a quarter of a degree a minute: now is kept now.
    if (!value('time')) view.sunTimer = setInterval(() => sunOf(view.sky, lastLook.look, new Date().toISOString()).then(draw), 60000);
    try {
      const { stream, error } = await camera;
      if (error) throw error;
      view.stream = stream;
      if (!view.open) { closeCamera(); return; }
      const video = $('camera-video');
      video.srcObject = view.stream;
      await video.play();
      if ($('camera-status').textContent === 'Opening the camera...') $('camera-status').textContent = '';
    } catch (error) {
      const why = error.name === 'NotAllowedError' ? 'The camera was refused, so the page cannot show the view: allow it in the browser\'s settings for this page to try again.'
        : error.name === 'NotFoundError' || error.name === 'OverconstrainedError' ? 'This phone has no camera the page can use.'
        : error.name === 'NoMediaDevices' ? 'This browser gives the page no camera.'
        : 'The camera could not be started (' + error.message + ').';
      $('camera-status').textContent = why + ' The overlay still follows the phone, over black. ' + sunWords();
    }
    document.body.dataset.camera = 'open';  // for the tests: the view has its figures
    if (view.raw) draw();
  }
  function closeCamera() {
    view.open = false;
    view.calibrating = false;
    clearTimeout(view.timer);
    clearInterval(view.sunTimer);
    if (view.frame) cancelAnimationFrame(view.frame);
    view.frame = 0;
    if (view.sensor) view.sensor.stop();
    view.sensor = null;
    for (const stop of view.listeners) stop();
    view.listeners = [];
    if (view.stream) for (const track of view.stream.getTracks()) track.stop();
    view.stream = null;
    $('camera-video').srcObject = null;
    $('camera').hidden = true;
    document.documentElement.classList.remove('camera-open');
    delete document.body.dataset.camera;
    $('camera-open').focus();
  }
  function startCamera() {
    $('camera-open').addEventListener('click', () => openCamera().catch((error) => {
      $('camera-status').textContent = 'The camera view failed: ' + String(error);
    }));
    $('camera-close').addEventListener('click', closeCamera);
    $('camera-sun').addEventListener('click', (event) => {
      event.stopPropagation();
      if (view.calibrating) { takeSun(); return; }
      view.calibrating = true;
      showCalibration();
    });
    $('camera-clear').addEventListener('click', () => {
      store.removeItem(fixKey);
      showCalibration();
      updateTurn();
      draw();
    });
    $('overlay').addEventListener('click', () => { if (view.calibrating) takeSun(); });
    window.addEventListener('resize', () => { if (view.open && !view.frame) view.frame = requestAnimationFrame(draw); });
    document.addEventListener('keydown', (event) => { if (view.open && event.key === 'Escape') closeCamera(); });
  }

  async function start() {
    await startCore();
    listSites();
    const kept = store.getItem(keys.site);
    if (kept) showSite(JSON.parse(kept));
    const look = store.getItem(keys.look);
    if (look) $('satellite').value = JSON.parse(look).satellite;
    $('look').addEventListener('submit', (event) => {
      event.preventDefault();
      answer().then(() => window.scrollTo(0, 0));
    });
    $('edit').addEventListener('click', () => {
      fold(false);
      $('satellite').focus();
    });
    $('elements').addEventListener('change', (event) => pickElements(event).catch((error) => showElements(String(error))));
    $('forget').addEventListener('click', () => forgetElements().catch((error) => showElements(String(error))));
    $('satellite').addEventListener('input', suggestNames);
    for (const id of ['latitude', 'longitude']) {
      $(id).addEventListener('input', () => { siteFrom = 'typed'; showSiteSource(); });
    }
    $('pasted').addEventListener('input', () => { siteFrom = 'pasted'; showSiteSource(); });
    $('save-site').addEventListener('click', saveSite);
    $('rename-site').addEventListener('click', renameSite);
    $('delete-site').addEventListener('click', deleteSite);
    $('sites').addEventListener('change', () => {
      const chosen = chosenSite();
      if (chosen && chosen.site) {
        showSite(chosen.site);
        $('site-name').value = chosen.site.name;
      }
    });
    for (const id of ['track', 'dish', 'frequency']) $(id).addEventListener('input', showFixedNeeds);
    showFixedNeeds();
    $('locate').addEventListener('click', locate);
    $('compass').addEventListener('click', startCompass);
    startCamera();
    // Served with its manifest (web/hosting) from HTTPS or this machine, the page keeps itself for offline use.
    if (window.isSecureContext && location.protocol !== 'file:' && 'serviceWorker' in navigator &&
        document.querySelector('link[rel=manifest]')) {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    }
    await restoreElements();
    document.body.dataset.ready = 'true';
    if (kept && look) {
      await answer();
      window.scrollTo(0, 0);  // the answer first, wherever the page was left
    }
  }

  start().catch((error) => showError(String(error)));
})();
