// The page's script. It reads what the user gives, passes it to dishpoint's
// own code (run in a Worker, worker.js) as a command line (longitudes always
// with E or W), and shows what that printed: the text report for the figures
// and sentences, its JSON for the few facts the page acts on, its SVG for
// the chart, and every warning it wrote. The one sum done here is the
// phone's heading against the magnetic azimuth the core gave, to say which
// way to turn; the one conversion, the Sun's instant from UTC to the
// phone's local time.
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
    $('heading').textContent = 'Phone heading: ' + Math.round(heading) + '° magnetic';
    const off = ((magneticAzimuth - heading + 540) % 360) - 180;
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
