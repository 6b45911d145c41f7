// Sums vitest's JSON report and ctest's JUnit report into one closing line.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;

const vitest = join(dir, 'vitest.json');
if (existsSync(vitest)) {
  const r = JSON.parse(readFileSync(vitest, 'utf8'));
  passed += r.numPassedTests ?? 0;
  failed += r.numFailedTests ?? 0;
  skipped += (r.numPendingTests ?? 0) + (r.numTodoTests ?? 0);
  // A file that failed to load counts as a failure even though it ran no test.
  for (const f of r.testResults ?? []) if (f.status === 'failed' && (f.assertionResults ?? []).length === 0) failed += 1;
} else {
  failed += 1;
  console.log('no vitest report');
}

// ctest.xml, and a report of each further pass of the native tests (ctest-*.xml).
const ctestReports = readdirSync(dir).filter((name) => name === 'ctest.xml' || /^ctest-.*\.xml$/.test(name));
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
