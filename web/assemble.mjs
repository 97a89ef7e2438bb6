// Writes the page as one file: the template with its style, the module's
// script and the page's script put in place, and the module's WebAssembly
// gzip-compressed and base64-encoded inside it (the page unpacks it with
// the browser's DecompressionStream); checks that the file stays within
// its limit. With HOSTED_DIR, also writes the page for HTTPS hosting there:
// index.html with its web app manifest, icon and service worker.
// Usage: node assemble.mjs TEMPLATE STYLE SCRIPT MODULE.js MODULE.wasm OUTPUT LIMIT VERSION [HOSTED_DIR]
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { constants, gzipSync } from 'node:zlib';

const [template, style, script, module, wasm, output, limit, version, hosted] = process.argv.slice(2);
const fail = (message) => {
  console.error(`assemble.mjs: ${message}`);
  process.exit(1);
};

// The saved page may load nothing at all; the hosted one its manifest, its
// icon and its service worker from its own origin.
const offline = "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; " +
                "img-src data:; connect-src 'none'; form-action 'none'; base-uri 'none'";
const served = "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; " +
               "img-src data: 'self'; manifest-src 'self'; worker-src 'self'; connect-src 'none'; " +
               "form-action 'none'; base-uri 'none'";

const parts = {
  STYLE: readFileSync(style, 'utf8'),
  MODULE: readFileSync(module, 'utf8'),
  SCRIPT: readFileSync(script, 'utf8'),
  WASM: gzipSync(readFileSync(wasm), { level: constants.Z_BEST_COMPRESSION }).toString('base64'),
};
for (const name of ['MODULE', 'SCRIPT']) {
  if (parts[name].includes('</script')) fail(`the ${name.toLowerCase()} holds "</script", which would end its element early`);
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

const single = page(offline, '');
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
  writeFileSync(join(hosted, 'index.html'), page(served, '<link rel="manifest" href="manifest.webmanifest">'));
  copyFileSync(join(source, 'manifest.webmanifest'), join(hosted, 'manifest.webmanifest'));
  copyFileSync(join(source, 'icon.svg'), join(hosted, 'icon.svg'));
  writeFileSync(join(hosted, 'service-worker.js'),
                readFileSync(join(source, 'service-worker.js'), 'utf8').replace('@VERSION@', version));
}
