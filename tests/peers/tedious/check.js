// tedious against the TDS test server: over TLS with the test CA and the host check.
//   node check.js accept <port> <ca.pem>   login, a batch of every scripted type, RPC with
//                                          each parameter kind (the server echoes them)
//   node check.js refuse <port> <ca.pem>   the certificate must be refused
'use strict';
const fs = require('fs');
const { Connection, Request, TYPES } = require('tedious');

const [mode, port, caFile] = process.argv.slice(2);
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

function connect() {
  return new Promise((resolve, reject) => {
    const c = new Connection({
      server: 'localhost',
      authentication: { type: 'default', options: { userName: 'cashier', password: 'S3cret-pass' } },
      options: {
        port: Number(port), database: 'velka', encrypt: true, trustServerCertificate: false,
        cryptoCredentialsDetails: { ca: fs.readFileSync(caFile) }, tdsVersion: '7_4',
        connectTimeout: 10000, requestTimeout: 10000,
      },
    });
    c.on('connect', (err) => (err ? reject(err) : resolve(c)));
    c.on('error', reject);
    c.connect();
  });
}

function run(c, sql, params, batch) {
  return new Promise((resolve, reject) => {
    const rows = [];
    const r = new Request(sql, (err) => (err ? reject(err) : resolve(rows)));
    r.on('row', (cols) => rows.push(Object.fromEntries(cols.map((x) => [x.metadata.colName, x.value]))));
    for (const [name, type, value, opts] of params) r.addParameter(name, type, value, opts);
    if (batch) c.execSqlBatch(r); else c.execSql(r);
  });
}

async function accept() {
  const c = await connect();
  const rows = await run(c, 'SELECT all_types', [], true);
  check(rows.length === 2, `all_types: ${rows.length} rows`);
  const r = rows[0] || {};
  check(Object.keys(r).length === 57, `all_types: ${Object.keys(r).length} columns`);
  const want = {
    int: 305419896, nvarchar: 'Tea', nvarchar_max_chunked: 'abcdef', nvarchar_arabic: 'شاي',
    varchar_arabic: 'الق', varchar_cp1252: '€é', decimal: 123.45, decimal_negative: -123.45,
    guid: '00112233-4455-6677-8899-AABBCCDDEEFF', text: 'hello', ntext: 'ok', xml: '<a/>',
    variant_int: 42, variant_nvarchar: 'hi', money: 1.2345, smallmoney: -1, varchar_max: 'hi!',
  };
  for (const [k, v] of Object.entries(want)) check(r[k] === v, `all_types: ${k} is ${r[k]}, not ${v}`);
  check(r.datetime2 instanceof Date && r.datetime2.toISOString() === '2024-01-01T13:30:15.500Z',
    `all_types: datetime2 is ${r.datetime2}`);
  check(Object.values(rows[1] || {}).every((v) => v === null), 'all_types: the NBCROW is not all nulls');

  const at = new Date(Date.UTC(2024, 0, 1, 13, 30, 15, 500));
  const echo = await run(c, 'SELECT @i, @big, @t, @b, @f, @d, @bin, @n', [
    ['i', TYPES.Int, 7], ['big', TYPES.BigInt, '-1'], ['t', TYPES.NVarChar, 'شاي'],
    ['b', TYPES.Bit, true], ['f', TYPES.Float, 1.5], ['d', TYPES.DateTime2, at, { scale: 7 }],
    ['bin', TYPES.VarBinary, Buffer.from([1, 2, 3])], ['n', TYPES.NVarChar, null],
  ]);
  const e = echo[0] || {};
  const echoed = { i: '7', big: '-1', t: 'شاي', b: 'true', f: '1.5', d: '2024-01-01 13:30:15.500000', bin: '0x010203', n: 'NULL' };
  for (const [k, v] of Object.entries(echoed)) check(e[k] === v, `rpc: @${k} arrived as ${e[k]}, not ${v}`);
  // The DATETIME2 bytes: length 8, 5 bytes of 100 ns units, 3 bytes of days since 0001-01-01.
  check(e.d_bytes === '08c09818317145460b', `rpc: datetime2 bytes ${e.d_bytes}`);

  await run(c, 'BEGIN TRANSACTION', [], true);
  await run(c, 'COMMIT TRANSACTION', [], true);
  c.close();
}

async function refuse() {
  try {
    const c = await connect();
    c.close();
    failures.push('the certificate was accepted');
  } catch (err) {
    console.log(`refused: ${err.message}`);
  }
}

(mode === 'accept' ? accept() : refuse())
  .catch((err) => failures.push(`error: ${err.message}`))
  .finally(() => {
    for (const f of failures) console.log(`FAILED: ${f}`);
    process.exit(failures.length ? 1 : 0);
  });
