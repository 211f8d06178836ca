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

function once(call) {
  // A string of its own each run, flat, as text read from a file is.
  const copy = (text + ' ').slice(0, -1);
  copy.charCodeAt(copy.length >> 1);
  const start = process.hrtime.bigint();
  call(copy);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

const calls = {
  iuliia_wikipedia: (t) => iuliia.translate(t, iuliia.WIKIPEDIA),
  iuliia_icao: (t) => iuliia.translate(t, iuliia.ICAO_DOC_9303),
  wikipedia: (t) => vedomix.translate(t, 'wikipedia'),
  icao: (t) => vedomix.translate(t, 'icao-doc-9303'),
  table: (t) => vedomix.translate(t),
};
// Round by round, both sides in each, so that a busy moment of a shared
// machine weighs on both alike; the best run of each counts. iuliia takes
// seconds a run: it is timed every other round.
const best = Object.fromEntries(Object.keys(calls).map((name) => [name, Infinity]));
for (let round = 0; round < repeat; ++round) {
  for (const [name, call] of Object.entries(calls)) {
    if (!name.startsWith('iuliia') || round % 2 === 0) {
      best[name] = Math.min(best[name], once(call));
    }
  }
}
for (const label of ['wikipedia', 'icao']) {
  const them = best[`iuliia_${label}`];
  const us = best[label];
  console.log(`node_${label}_vs_iuliia_${mb}MB: ${(them / us).toFixed(1)}`);
  console.log(`node_${label}_vs_iuliia_${mb}MB_ms: ${us.toFixed(1)} vs ${them.toFixed(1)}`);
}
console.log(`node_table_${mb}MB_ms: ${best.table.toFixed(1)}`);
