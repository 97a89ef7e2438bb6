// Keeps the page and its few files on the phone once it has been opened over
// HTTPS (or from this machine, http://localhost), and answers from there, so
// that it works with no network. A new version of the page is taken at the
// next visit with a network.
// The page itself is taken from the browser's HTTP cache, where its first
// visit left it, so that a first visit downloads it once; index.html and ./
// are one page.
const cache = 'dishpoint-@VERSION@';
const files = ['manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
               'apple-touch-icon.png'];
const page = new URL('./', self.location).href;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cache).then(async (store) => {
    const response = await fetch(page, { cache: 'force-cache' });
    if (!response.ok) throw new Error(`the page: HTTP ${response.status}`);
    await store.put(page, response);
    await store.addAll(files);
  }).then(() => self.skipWaiting()));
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
