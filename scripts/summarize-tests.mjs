// Sums vitest's JSON report and ctest's JUnit report into one closing line.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;

// A runner's report (BASE.EXT), and one of each further pass of it (BASE-*.EXT).
const reports = (base, ext) => readdirSync(dir).filter((name) => name === `${base}.${ext}` || (name.startsWith(`${base}-`) && name.endsWith(`.${ext}`)));

const vitestReports = reports('vitest', 'json');
for (const name of vitestReports) {
  const r = JSON.parse(readFileSync(join(dir, name), 'utf8'));
  passed += r.numPassedTests ?? 0;
  failed += r.numFailedTests ?? 0;
  skipped += (r.numPendingTests ?? 0) + (r.numTodoTests ?? 0);
  // A file that ran no test counts as a failure: it failed to load, or its project (a browser that
  // did not start) never ran it, which vitest reports as passed.
  const idle = (r.testResults ?? []).filter((f) => (f.assertionResults ?? []).length === 0);
  for (const f of idle) console.log(`${name}: ran no test: ${f.name}${f.message ? ` (${f.message.split('\n')[0]})` : ''}`);
  failed += idle.length;
  // An error outside any test (an unhandled one) fails the run even where every test passed.
  if (r.success === false && (r.numFailedTests ?? 0) === 0 && idle.length === 0) {
    failed += 1;
    console.log(`${name}: errors outside the tests`);
  }
}
if (!vitestReports.includes('vitest.json')) {
  failed += 1;
  console.log('no vitest report');
}

const ctestReports = reports('ctest', 'xml');
for (const name of ctestReports) {
  const xml = readFileSync(join(dir, name), 'utf8');
  for (const m of xml.matchAll(/<testcase\b[^>]*\bstatus="(\w+)"/g)) {
    if (m[1] === 'run') passed += 1;
    else if (m[1] === 'fail') failed += 1;
    else skipped += 1;
  }
}
if (!ctestReports.includes('ctest.xml') && existsSync(join(dir, '..', 'native'))) {
  failed += 1;
  console.log('no ctest report');
}

console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''}`);
process.exit(failed > 0 ? 1 : 0);
