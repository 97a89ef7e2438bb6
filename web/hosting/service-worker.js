// Keeps the page and its few files on the phone once it has been opened over
// HTTPS (or from this machine, http://localhost), and answers from there, so
// that it works with no network. A new version of the page is taken at the
// next visit with a network.
// The page and its files are taken from the browser's HTTP cache, where the
// first visit left them, so that a first visit downloads each once;
// index.html and ./ are one page.
const cache = 'dishpoint-@VERSION@';
const files = ['manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
               'apple-touch-icon.png'];
const page = new URL('./', self.location).href;

// Each file from the HTTP cache where the visit has left it, else from the network.
async function keep(store, url) {
  const response = await fetch(url, { cache: 'force-cache' });
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  await store.put(url, response);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cache)
    .then((store) => Promise.all([page, ...files.map((file) => new URL(file, self.location).href)].map((url) => keep(store, url))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cache).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  const key = event.request.mode === 'navigate' || url.href === page + 'index.html' ? page : event.request;
  event.respondWith(caches.open(cache).then((store) => store.match(key, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
