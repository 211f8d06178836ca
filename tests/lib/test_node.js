'use strict';
// require('vedomix') against the batch filter on the same texts.
// Run with VEDOMIX_NODE_MODULE (the built module's folder) and
// VEDOMIX_TRANSLIT (the filter): node --test test_node.js
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');

const vedomix = require(process.env.VEDOMIX_NODE_MODULE);
const FILTER = process.env.VEDOMIX_TRANSLIT;

const TEXT =
  'Съешь же ещё этих мягких французских булок, да выпей чаю.\n' +
  'ЩУКА, Подъезд, Ёлка, объём; Україна ґ — 2024 😀\n';

function runFilter(input, ...options) {
  const done = spawnSync(FILTER, options, { input, maxBuffer: 1 << 26 });
  assert.ok(done.status <= 1, done.stderr.toString());
  return { out: done.stdout, warnings: done.stderr.toString() };
}

test('every rule of --list translates as the filter does', () => {
  const listed = runFilter(Buffer.alloc(0), '--list')
    .out.toString()
    .split('\n')
    .filter((line) => line.startsWith('  '))
    .map((line) => line.slice(2, 22).trimEnd());
  const names = vedomix.systems().map((rule) => rule.name);
  assert.deepStrictEqual(names, listed);
  for (const name of names) {
    const { out } = runFilter(Buffer.from(TEXT), '-t', name, '--encoding=utf-8');
    assert.strictEqual(vedomix.translate(TEXT, name), out.toString(), name);
    assert.strictEqual(vedomix.translate(TEXT, { system: name }), out.toString(), name);
  }
});

test('capitals and encodings as the filter, with its counts', () => {
  const cases = [
    ['Default Assignment', true, 'utf-8', 'utf-8', Buffer.from('ЩУКА и Щука')],
    ['Default Assignment', false, 'cp1251', 'cp1251', Buffer.from([0xd9, 0xf3, 0xea, 0xe0, 0x98])],
    ['bgn-pcgn', false, 'cp866', 'utf-8', Buffer.from([0x85, 0xa6, 0xa8, 0xaa])],
    ['wikipedia', false, 'utf-8', 'cp1251', Buffer.concat([Buffer.from('Пётр ☃ '), Buffer.from([0xfe])])],
  ];
  for (const [system, caps, from, to, data] of cases) {
    const options = ['-t', system, `--from=${from}`, `--to=${to}`, ...(caps ? ['--caps'] : [])];
    const { out, warnings } = runFilter(data, ...options);
    const got = vedomix.translateBuffer(data, { system, caps, from, to });
    assert.ok(got.output.equals(out), `${system} ${from} ${to}: ${got.output} / ${out}`);
    assert.strictEqual(got.counts.substituted > 0, warnings.includes('lacks were written'));
    assert.strictEqual(got.counts.malformed > 0, warnings.includes('invalid UTF-8'));
  }
});

test('the way back as the filter, exact where it says so', () => {
  for (const rule of vedomix.systems()) {
    if (rule.reverse === 'none') {
      assert.throws(() => vedomix.reverse('x', rule.name), /cannot be reversed/);
      continue;
    }
    const latin = vedomix.translate(TEXT, rule.name);
    const { out } = runFilter(Buffer.from(latin), '-t', rule.name, '--reverse', '--encoding=utf-8');
    assert.strictEqual(vedomix.reverse(latin, rule.name), out.toString(), rule.name);
    if (rule.reverse === 'exact') {
      assert.strictEqual(vedomix.reverse(latin, rule.name), TEXT, rule.name);
    }
  }
});

test('the informal reader when no system is given, as the filter', () => {
  const informal = "privet, kak dela? 4to delaesh' segodnja vecherom, Masha?\nOK, see you at 7pm\n";
  const { out } = runFilter(Buffer.from(informal), '--reverse', '--encoding=utf-8');
  assert.notStrictEqual(out.toString(), informal);
  assert.strictEqual(vedomix.reverse(informal), out.toString());
  assert.strictEqual(vedomix.reverse(informal, null), out.toString());
  const cp = runFilter(Buffer.from(informal), '--reverse', '--from=utf-8', '--to=cp1251');
  const got = vedomix.reverseBuffer(Buffer.from(informal), { to: 'cp1251' });
  assert.deepStrictEqual(got.output, cp.out);
});

test('the way back keeps lone surrogates where they were', () => {
  // A word ends at one: the text reads back as the stretches between them
  // do, each read on its own. No system given: the informal reader.
  const cases = [
    ['gost-16876-alt', '\ud800Shh\udc00uka pod"\udbffezd \ud83d\ude00\udc00jozh \udfff\ud800'],
    ['gost-779-alt', 'yo\udc00\udfff\ud800zh Ob``yom\udbff'],
    [undefined, '\ud800privet\udc00 kak dela, Ma\udbffsha? 4to delaesh\udfff'],
  ];
  for (const [system, text] of cases) {
    const expected = text
      .split(/(\p{Cs})/u)
      .map((part, i) => (i % 2 ? part : vedomix.reverse(part, system)))
      .join('');
    assert.strictEqual(vedomix.reverse(text, system), expected, String(system));
  }
});

test('large strings go in slices side by side, as one pass of the filter', () => {
  // Cut anywhere: inside words, between capitals, between the halves of a
  // surrogate pair; one-byte strings (Latin-1) and lone surrogates too.
  const cases = [
    ['icao-doc-9303', TEXT.repeat(30000)],
    ['icao-doc-9303', 'Ж😀'.repeat(700000)],
    ['wikipedia', TEXT.repeat(30000).slice(0, -17)],
    ['Default Assignment', 'Plain ascii, café and «guillemets».\n'.repeat(90000)],
  ];
  for (const [system, text] of cases) {
    assert.ok(Buffer.byteLength(text) > 3 << 20);
    const { out } = runFilter(Buffer.from(text), '-t', system, '--encoding=utf-8');
    assert.strictEqual(vedomix.translate(text, system), out.toString(), system);
  }
  const big = TEXT.repeat(30000);
  assert.strictEqual(
    vedomix.translate(big + '\ud800', 'icao-doc-9303'),
    vedomix.translate(big, 'icao-doc-9303') + '\ud800',
  );
});

test('slugs', () => {
  assert.strictEqual(vedomix.slug('Щука и ёж!'), 'shchuka-i-ezh');
  assert.strictEqual(vedomix.slug('  «Война и мир», том 1 '), 'voina-i-mir-tom-1');
  assert.strictEqual(vedomix.slug('Объём щуки', 'gost-779-alt'), 'obyom-shhuki');
  assert.strictEqual(vedomix.slug(''), '');
});

test('errors', () => {
  assert.throws(() => vedomix.translate('x', 'no such rule'), /no table, system/);
  assert.throws(() => vedomix.translate(42), TypeError);
  assert.throws(() => vedomix.reverse(42), TypeError);
  assert.throws(() => vedomix.translateBuffer('text'), TypeError);
  assert.throws(() => vedomix.translateBuffer(Buffer.from('x'), { from: 'koi8-r' }), /unknown encoding/);
  assert.throws(() => vedomix.translateBuffer(Buffer.from('x'), { to: 'cp866' }), /only be read/);
  assert.strictEqual(vedomix.translate('a\0б'), 'a\0b');
});

test('version', () => {
  const firstLine = runFilter(Buffer.alloc(0), '--version').out.toString().split('\n')[0];
  assert.ok(firstLine.endsWith(' ' + vedomix.version), firstLine);
});

test('worker threads load the addon and share its rules', async () => {
  const expected = vedomix.translate(TEXT, 'icao-doc-9303');
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const v = require(workerData.module);
    let same = 0;
    for (let i = 0; i < 200; ++i) same += v.translate(workerData.text, 'icao-doc-9303') === workerData.expected;
    parentPort.postMessage(same);`;
  const runs = Array.from({ length: 4 }, () => new Promise((resolve, reject) => {
    const worker = new Worker(source, {
      eval: true,
      workerData: { module: process.env.VEDOMIX_NODE_MODULE, text: TEXT, expected },
    });
    worker.on('message', resolve);
    worker.on('error', reject);
  }));
  assert.deepStrictEqual(await Promise.all(runs), [200, 200, 200, 200]);
});
