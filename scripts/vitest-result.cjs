// Reads the JSON reports of a vitest run (and of the rerun of its failed files, when there was
// one) and prints one "FAILED" line per failure, one "FLAKY" line per failure that passed on
// the rerun, then "RESULT <passed> <failed>".
//   node vitest-result.cjs <dir> <json> <printed output> [<rerun json> <rerun printed output>]
const fs = require("fs");
const path = require("path");

const [dir, json, printed, rerunJson, rerunPrinted] = process.argv.slice(2);

function read(file) {
  try {
    return JSON.parse(fs.readFileSync(file, "utf8"));
  } catch {
    return null;
  }
}

const firstLine = (m) =>
  String(m || "")
    .split("\n")
    .find((l) => l.trim()) || "";

/** Per file: its passed count, its failures as "file > test: first line", and hook failures. */
function byFile(report, printedFile) {
  const lines = fs
    .readFileSync(printedFile, "utf8")
    .replace(/\x1b\[[0-9;]*m/g, "")
    .split("\n");
  const files = new Map();
  for (const s of report.testResults || []) {
    const file = path.relative(dir, s.name);
    const tests = s.assertionResults || [];
    const failures = tests
      .filter((a) => a.status === "failed")
      .map((a) => `${file} > ${a.title}: ${firstLine(a.failureMessages && a.failureMessages[0])}`);
    // A file that fails outside its tests (import, set-up hook) has none failed, only skipped;
    // its error is only in the printed output, under the "FAIL" line of its file.
    if (s.status === "failed" && failures.length === 0) {
      const at = lines.findIndex((l) => l.includes(`FAIL  ${file}`) || l.includes(`FAIL ${file}`));
      const error =
        at < 0 ? "" : lines.slice(at + 1, at + 4).find((l) => /^\w*Error\b/.test(l)) || "";
      failures.push(`${file}: ${firstLine(s.message) || error}`);
    }
    files.set(file, { passed: tests.filter((a) => a.status === "passed").length, failures });
  }
  return files;
}

const first = read(json);
if (!first) {
  console.log("RESULT 0 1");
  process.exit(0);
}
const files = byFile(first, printed);
const rerun = rerunJson ? read(rerunJson) : null;
if (rerunJson && !rerun) console.log("FAILED the rerun of the failed files left no report");
const again = rerun ? byFile(rerun, rerunPrinted) : new Map();

let passed = 0;
let failed = rerunJson && !rerun ? 1 : 0;
for (const [file, result] of files) {
  const second = again.get(file);
  const kept = second ?? result;
  if (second && second.failures.length === 0)
    for (const f of result.failures) console.log(`FLAKY ${f}`.slice(0, 240));
  for (const f of kept.failures) console.log(`FAILED ${f}`.slice(0, 240));
  passed += kept.passed;
  failed += kept.failures.length;
}
console.log(`RESULT ${passed} ${failed}`);
