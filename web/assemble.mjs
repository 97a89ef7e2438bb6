// Writes the page as one file: the template with its style and the page's
// script put in place, and the source of its Worker (the module's script,
// the module's WebAssembly gzip-compressed and base64-encoded, which the
// Worker unpacks with the browser's DecompressionStream, and worker.js) in
// an element that the page starts the Worker from; checks that the file
// stays within its limit. With HOSTED_DIR, also writes the page for HTTPS
// hosting there: index.html with its web app manifest, icons and service
// worker. (The PNG icons were drawn from icon.svg and icon-maskable.svg by
// rsvg-convert -w SIZE -h SIZE.)
// Usage: node assemble.mjs TEMPLATE STYLE SCRIPT WORKER MODULE.js MODULE.wasm OUTPUT LIMIT VERSION [HOSTED_DIR]
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { constants, gzipSync } from 'node:zlib';

const [template, style, script, worker, module, wasm, output, limit, version, hosted] = process.argv.slice(2);
const fail = (message) => {
  console.error(`assemble.mjs: ${message}`);
  process.exit(1);
};

// The saved page may load nothing at all but its Worker, from a blob of its
// own text; the hosted one also its manifest, its icons and its service
// worker from its own origin.
const offline = "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; " +
                "img-src data:; worker-src blob:; connect-src 'none'; form-action 'none'; base-uri 'none'";
const served = "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; " +
               "img-src data: 'self'; manifest-src 'self'; worker-src 'self' blob:; connect-src 'none'; " +
               "form-action 'none'; base-uri 'none'";

const parts = {
  STYLE: readFileSync(style, 'utf8'),
  MODULE: readFileSync(module, 'utf8'),
  SCRIPT: readFileSync(script, 'utf8'),
  WORKER: readFileSync(worker, 'utf8'),
  WASM: gzipSync(readFileSync(wasm), { level: constants.Z_BEST_COMPRESSION }).toString('base64'),
};
// Inside a script element, "</script" would end it early and "<!--" could
// change how the rest is read.
for (const name of ['MODULE', 'SCRIPT', 'WORKER']) {
  if (/<\/script|<!--/i.test(parts[name])) fail(`the ${name.toLowerCase()} holds "</script" or "<!--"`);
}

function page(policy, head) {
  let text = readFileSync(template, 'utf8');
  for (const [name, part] of Object.entries({ ...parts, POLICY: policy })) {
    const mark = `/*@${name}@*/`;
    if (!text.includes(mark)) fail(`the template has no ${mark}`);
    text = text.replace(mark, () => part);
  }
  if (!text.includes('<!--@HEAD@-->')) fail('the template has no <!--@HEAD@-->');
  return text.replace('<!--@HEAD@-->', head);
}

// No icon to ask for: the saved page has none (and asks for no favicon.ico).
const single = page(offline, '<link rel="icon" href="data:,">');
writeFileSync(output, single);
const size = Buffer.byteLength(single);
if (size > Number(limit)) {
  rmSync(output);
  fail(`the page is ${size} bytes, more than its limit of ${limit}`);
}
console.log(`assemble.mjs: the page is ${size} bytes (${gzipSync(single).length} gzipped)`);

if (hosted) {
  const source = join(dirname(fileURLToPath(import.meta.url)), 'hosting');
  mkdirSync(hosted, { recursive: true });
  writeFileSync(join(hosted, 'index.html'), page(served, '<link rel="manifest" href="manifest.webmanifest">\n' +
      '<link rel="icon" href="icon.svg" type="image/svg+xml">\n<link rel="apple-touch-icon" href="apple-touch-icon.png">'));
  for (const file of ['manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
                      'apple-touch-icon.png']) {
    copyFileSync(join(source, file), join(hosted, file));
  }
  writeFileSync(join(hosted, 'service-worker.js'),
                readFileSync(join(source, 'service-worker.js'), 'utf8').replace('@VERSION@', version));
}
