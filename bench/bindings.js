'use strict';
// The Node module against the iuliia package on the same text, the same
// systems. Prints "name: value" figures.
// Usage: node bench/bindings.js MODULE_DIR TEXT_FILE [REPEAT]
const fs = require('node:fs');
const path = require('node:path');

const [moduleArg, textFile, repeatArg] = process.argv.slice(2);
const moduleDir = path.resolve(moduleArg);
const vedomix = require(moduleDir);
const iuliia = require(path.join(moduleDir, 'node_modules', 'iuliia'));
const repeat = Number(repeatArg || 3);
const text = fs.readFileSync(textFile, 'utf8');
const mb = Math.floor(Buffer.byteLength(text) / (1024 * 1024));

function best(runs, call) {
  let min = Infinity;
  for (let i = 0; i < runs; ++i) {
    // A string of its own each run, flat, as text read from a file is.
    const copy = (text + ' ').slice(0, -1);
    copy.charCodeAt(copy.length >> 1);
    const start = process.hrtime.bigint();
    call(copy);
    min = Math.min(min, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return min;
}

for (const [label, ours, theirs] of [
  ['wikipedia', 'wikipedia', iuliia.WIKIPEDIA],
  ['icao', 'icao-doc-9303', iuliia.ICAO_DOC_9303],
]) {
  // iuliia takes seconds a run: it is timed fewer times.
  const them = best(Math.max(1, repeat >> 1), (t) => iuliia.translate(t, theirs));
  const us = best(repeat, (t) => vedomix.translate(t, ours));
  console.log(`node_${label}_vs_iuliia_${mb}MB: ${(them / us).toFixed(1)}`);
  console.log(`node_${label}_vs_iuliia_${mb}MB_ms: ${us.toFixed(1)} vs ${them.toFixed(1)}`);
}
const table = best(repeat, (t) => vedomix.translate(t));
console.log(`node_table_${mb}MB_ms: ${table.toFixed(1)}`);
