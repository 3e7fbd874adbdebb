// The download of the browser build as a web server sends it (gzip), file by file, against
// the budget of 8 MB.   node tests/web/budget.mjs WEB_DIR
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const BUDGET_BYTES = 8 * 1000 * 1000;
const dir = process.argv[2] || 'build/web';
const page = ['index.html', 'index.js', 'index.wasm', 'index.data', 'favicon.svg'];
let total = 0;
for (const name of page) {
  const file = join(dir, name);
  if (!readdirSync(dir).includes(name)) {
    console.error(`budget: ${file} is missing`);
    process.exit(1);
  }
  const sent = gzipSync(readFileSync(file), { level: 9 }).length;
  total += sent;
  console.log(`budget: ${name.padEnd(12)} ${String(statSync(file).size).padStart(9)} bytes, ${String(sent).padStart(9)} compressed`);
}
console.log(`budget: the page downloads ${(total / 1e6).toFixed(2)} MB compressed (at most ${BUDGET_BYTES / 1e6} MB)`);
process.exit(total <= BUDGET_BYTES ? 0 : 1);
