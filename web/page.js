// The page's script. It reads what the user gives, passes it to dishpoint's
// own code as a command line (longitudes always with E or W), and shows what
// that printed: the text report for the figures, its JSON for the few facts
// the page acts on, its SVG for the chart. The one sum done here is the
// phone's heading against the magnetic azimuth the core gave, to say which
// way to turn.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const store = window.localStorage;
  const keys = { site: 'dishpoint.site', sites: 'dishpoint.sites', elements: 'dishpoint.elements', look: 'dishpoint.look' };
  const elementsPath = '/elements/picked';
  let core = null;
  let magneticAzimuth = null;  // of the last answer, degrees clockwise from magnetic north

  // The core: its WebAssembly is in this page, gzip-compressed and base64-encoded.
  async function loadCore() {
    const packed = Uint8Array.from(atob(dishpointWasm), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    const wasmBinary = new Uint8Array(await new Response(stream).arrayBuffer());
    return createDishpoint({ wasmBinary, print: () => {}, printErr: () => {} });
  }

  // Runs one dishpoint command line: { status, out, err }.
  function run(args) {
    const bytes = encoder.encode(args.map((arg) => arg + '\0').join(''));
    const status = core.ccall('page_run', 'number', ['array', 'number', 'array', 'number'],
                              [bytes, bytes.length, new Uint8Array(0), 0]);
    const text = (at, size) => decoder.decode(core.HEAPU8.slice(at, at + size));
    return { status, out: text(core._page_output(), core._page_output_size()),
             err: text(core._page_error(), core._page_error_size()) };
  }

  function value(id) { return $(id).value.trim(); }

  // The site as the form holds it, and as the core's operands.
  function site() {
    return { latitude: value('latitude'), longitude: value('longitude'), pasted: value('pasted'), height: value('height') };
  }
  function siteOperands(s) { return s.pasted ? [s.pasted] : [s.longitude, s.latitude]; }
  function showSite(s) {
    $('latitude').value = s.latitude || '';
    $('longitude').value = s.longitude || '';
    $('pasted').value = s.pasted || '';
    $('height').value = s.height || '';
  }

  // The options every run shares: time, elements, height.
  function common() {
    const args = [];
    if (value('time')) args.push('--time=' + value('time'));
    if (store.getItem(keys.elements)) args.push('--elements=' + elementsPath);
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

  // The report's "Label: value" lines as pairs; other lines (a table's rows) kept whole.
  function reportLines(text) {
    return text.split('\n').filter((line) => line.length > 0).map((line) => {
      const match = /^([A-Z][^:]*):\s+(.*)$/.exec(line);
      return match ? { label: match[1], value: match[2] } : { label: '', value: line };
    });
  }

  const keyLabels = new Set(['Elevation', 'Azimuth', 'LNB skew']);

  function showFields(text) {
    const list = $('fields');
    list.replaceChildren();
    for (const { label, value: shown } of reportLines(text)) {
      if (!label) continue;
      const term = document.createElement('dt');
      term.textContent = label;
      const detail = document.createElement('dd');
      detail.textContent = shown;
      if (keyLabels.has(label)) detail.className = 'key';
      list.append(term, detail);
    }
  }

  function showError(text) {
    const error = $('error');
    error.textContent = text.replace(/\nTry 'dishpoint --help'\.\n?$/, '').trim();
    error.hidden = text.length === 0;
  }

  function answer() {
    $('answer').hidden = false;
    const s = site();
    const operands = [value('satellite'), ...siteOperands(s)];
    const base = [...common(), ...lookOptions()];
    const text = run([...base, ...operands]);
    showError(text.status === 0 ? '' : text.err);
    $('report').textContent = text.out;
    showFields(text.out);
    magneticAzimuth = null;
    $('chart').replaceChildren();
    $('sun').textContent = '';
    if (text.status !== 0) {
      $('aim').hidden = true;
      return;
    }
    store.setItem(keys.site, JSON.stringify(s));
    store.setItem(keys.look, JSON.stringify({ satellite: value('satellite') }));
    const json = run([...base, '--format=json', ...operands]);
    if (json.status === 0) {
      const look = JSON.parse(json.out.split('\n')[0]);
      if (typeof look.azimuth_magnetic === 'number') magneticAzimuth = look.azimuth_magnetic;
    }
    const chart = run([...base, '--svg=-', ...operands]);
    if (chart.status === 0) {
      const svg = new DOMParser().parseFromString(chart.out, 'image/svg+xml').documentElement;
      if (svg.nodeName === 'svg') $('chart').append(document.importNode(svg, true));
    }
    const sun = run([...common(), '--sun-bearing', ...operands]);
    const sunLines = reportLines(sun.out).filter((line) => /sun/i.test(line.label));
    $('sun').textContent = sun.status === 0 && sunLines.length > 0
        ? sunLines.map((line) => line.label + ': ' + line.value).join('\n') +
          '\nThen the Sun stands in the satellite\'s direction: turn the dish to face the Sun (a post\'s shadow points straight away from the satellite).'
        : sun.err.split('\n')[0];
    $('aim').hidden = false;
    updateTurn();
  }

  // The element file: kept in this phone's storage, put where the core reads it.
  function placeElements() {
    const kept = store.getItem(keys.elements);
    if (!kept) return;
    const { name, text, picked } = JSON.parse(kept);
    core.FS.mkdirTree('/elements');
    core.FS.writeFile(elementsPath, text);
    const days = (Date.now() - picked) / 86400000;
    $('elements-status').textContent = 'Using ' + name + ', picked ' +
        (days < 1 ? 'today' : Math.floor(days) + ' days ago') +
        '. Elements go stale: pick a fresh file every few weeks.';
    const list = run(['--list', '--format=json', '--elements=' + elementsPath, '0E', '0N']);
    const names = $('names');
    names.replaceChildren();
    for (const line of list.out.split('\n')) {
      if (!line) continue;
      const option = document.createElement('option');
      option.value = JSON.parse(line).satellite.name;
      names.append(option);
    }
    if (list.status !== 0) $('elements-status').textContent += ' ' + list.err.split('\n')[0];
  }

  async function pickElements(event) {
    const file = event.target.files[0];
    if (!file) return;
    store.setItem(keys.elements, JSON.stringify({ name: file.name, text: await file.text(), picked: Date.now() }));
    placeElements();
  }

  function savedSites() { return JSON.parse(store.getItem(keys.sites) || '[]'); }
  function listSites() {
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
      select.append(option);
    });
  }
  function saveSite() {
    const s = site();
    const name = value('site-name') || s.pasted || (s.latitude + ' ' + s.longitude);
    const sites = savedSites().filter((saved) => saved.name !== name);
    sites.push({ ...s, name });
    store.setItem(keys.sites, JSON.stringify(sites));
    store.setItem(keys.site, JSON.stringify(s));
    listSites();
    $('save-status').textContent = 'Saved as ' + name + '.';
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
      $('pasted').value = '';
      $('latitude').value = Math.abs(latitude) + (latitude < 0 ? 'S' : 'N');
      $('longitude').value = Math.abs(longitude) + (longitude < 0 ? 'W' : 'E');
      status.textContent = 'Located within about ' + Math.round(accuracy) + ' m.';
    }, (error) => {
      status.textContent = 'No location (' + error.message + '): type it below.';
    }, { enableHighAccuracy: true, timeout: 20000 });
  }

  // The compass: the phone's heading, degrees clockwise from magnetic north.
  let heading = null;
  function updateTurn() {
    if (heading === null || magneticAzimuth === null) return;
    $('heading').textContent = 'Phone heading: ' + Math.round(heading) + '° magnetic';
    const off = ((magneticAzimuth - heading + 540) % 360) - 180;
    $('turn').textContent = Math.abs(off) <= 2 ? 'On target'
        : 'Turn ' + Math.round(Math.abs(off)) + '° ' + (off > 0 ? 'right' : 'left');
  }
  function noCompass(why) {
    $('heading').textContent = 'No compass: ' + why + ' Use the Sun aid above instead.';
  }
  async function startCompass() {
    if ('AbsoluteOrientationSensor' in window) {
      try {
        const sensor = new window.AbsoluteOrientationSensor({ frequency: 10 });
        sensor.addEventListener('reading', () => {
          const [x, y, z, w] = sensor.quaternion;
          // The phone's top in the Earth's east-north-up frame.
          const east = 2 * (x * y - w * z);
          const north = 1 - 2 * (x * x + z * z);
          heading = (Math.atan2(east, north) * 180 / Math.PI + 360) % 360;
          updateTurn();
        });
        sensor.addEventListener('error', (event) => noCompass(event.error.message));
        sensor.start();
        $('heading').textContent = 'Reading the compass...';
        return;
      } catch (error) {
        noCompass(error.message);
      }
    }
    if (typeof DeviceOrientationEvent !== 'undefined' && DeviceOrientationEvent.requestPermission) {
      if (await DeviceOrientationEvent.requestPermission() !== 'granted') {
        noCompass('the phone refused access to its orientation.');
        return;
      }
      window.addEventListener('deviceorientation', (event) => {
        if (typeof event.webkitCompassHeading === 'number') {
          heading = event.webkitCompassHeading;
          updateTurn();
        }
      });
      return;
    }
    if ('ondeviceorientationabsolute' in window) {
      window.addEventListener('deviceorientationabsolute', (event) => {
        if (event.alpha !== null) {
          heading = (360 - event.alpha) % 360;
          updateTurn();
        }
      });
      return;
    }
    noCompass('this browser has no orientation sensor.');
  }

  async function start() {
    core = await loadCore();
    placeElements();
    listSites();
    const kept = store.getItem(keys.site);
    if (kept) showSite(JSON.parse(kept));
    const look = store.getItem(keys.look);
    if (look) $('satellite').value = JSON.parse(look).satellite;
    $('look').addEventListener('submit', (event) => {
      event.preventDefault();
      answer();
      $('answer').scrollIntoView();
    });
    $('elements').addEventListener('change', pickElements);
    $('save-site').addEventListener('click', saveSite);
    $('sites').addEventListener('change', () => {
      const chosen = savedSites()[Number($('sites').value)];
      if ($('sites').value !== '' && chosen) showSite(chosen);
    });
    $('locate').addEventListener('click', locate);
    $('compass').addEventListener('click', startCompass);
    // Served over HTTPS with its manifest (web/hosting), the page keeps itself for offline use.
    if (location.protocol === 'https:' && 'serviceWorker' in navigator && document.querySelector('link[rel=manifest]')) {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    }
    document.body.dataset.ready = 'true';
    if (kept && look) answer();
  }

  start().catch((error) => { showError(String(error)); $('answer').hidden = false; });
})();
