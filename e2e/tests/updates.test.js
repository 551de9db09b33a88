// The update commands through the real executable and the page transport, against a
// loopback HTTPS server of the test's own whose certificate authority, made here with
// openssl, reaches the program through its settings. Its package is never a good one: the
// executable under test is never replaced.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:https'
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs'
import { basename, dirname, join } from 'node:path'
import { Desktop, VELTO_EXE, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'

let desktop
let browser
let server
let base
const requests = []

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

async function refusal(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(!r.ok, `${cmd} answered ${JSON.stringify(r.value)}`)
  return r.error
}

async function openssl(...args) {
  const r = await desktop.run('/usr/bin/openssl', args)
  assert.equal(r.code, 0, r.err)
}

// The executable's folder holds no left-over of an install, and the file is as it was.
function executableState() {
  const s = statSync(VELTO_EXE)
  const strays = readdirSync(dirname(VELTO_EXE)).filter((n) => n.startsWith(`.${basename(VELTO_EXE)}.update-`))
  return { size: s.size, mtime: s.mtimeMs, mode: s.mode, strays }
}

const manifest = () => ({
  version: '99.0.0',
  notes: '  Signed builds.\n',
  platforms: { 'linux-x86_64': { url: `${base}/pkg/missing`, signature: Buffer.alloc(64, 7).toString('base64') } },
})

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  const pki = join(desktop.root, 'pki')
  await desktop.run('mkdir', ['-p', pki])
  const p = (name) => join(pki, name)
  await openssl('ecparam', '-name', 'prime256v1', '-out', p('p.pem'))
  await openssl(
    'req',
    '-x509',
    '-newkey',
    `ec:${p('p.pem')}`,
    '-nodes',
    '-keyout',
    p('ca.key'),
    '-out',
    p('ca.pem'),
    '-days',
    '1',
    '-subj',
    '/CN=Velto Test CA',
  )
  await openssl(
    'req',
    '-newkey',
    `ec:${p('p.pem')}`,
    '-nodes',
    '-keyout',
    p('srv.key'),
    '-out',
    p('srv.csr'),
    '-subj',
    '/CN=127.0.0.1',
  )
  writeFileSync(p('ext.cnf'), 'subjectAltName=IP:127.0.0.1\n')
  await openssl(
    'x509',
    '-req',
    '-in',
    p('srv.csr'),
    '-CA',
    p('ca.pem'),
    '-CAkey',
    p('ca.key'),
    '-CAcreateserial',
    '-out',
    p('srv.pem'),
    '-days',
    '1',
    '-extfile',
    p('ext.cnf'),
  )
  server = createServer({ key: readFileSync(p('srv.key')), cert: readFileSync(p('srv.pem')) }, (req, res) => {
    requests.push(req.url)
    if (req.url === '/downloads/latest.json') {
      res.writeHead(200, { 'Content-Type': 'application/json' })
      res.end(JSON.stringify(manifest()))
    } else {
      res.writeHead(404)
      res.end()
    }
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  base = `https://127.0.0.1:${server.address().port}`
  browser = await desktop.startVelto()
  await call('set_setting', { key: 'update_endpoint', value: `${base}/downloads/latest.json` })
  await call('set_setting', { key: 'update_ca_file', value: p('ca.pem') })
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
  server?.close()
})

test('a newer version is offered, and a package that cannot be fetched replaces nothing', async () => {
  const before = executableState()
  requests.length = 0
  const found = await call('check_for_update')
  assert.deepEqual(Object.keys(found), ['version', 'currentVersion', 'notes', 'date'])
  assert.equal(found.version, '99.0.0')
  assert.equal(found.notes, 'Signed builds.')
  assert.equal(found.date, null)
  assert.match(found.currentVersion, /^\d+\.\d+\.\d+/)

  assert.deepEqual(await refusal('install_update'), {
    category: 'system_error',
    message: 'Update install failed: Download request failed with status: 404',
  })
  assert.deepEqual(requests, ['/downloads/latest.json', '/pkg/missing'])
  // The failed update is not kept: the next attempt needs a new check.
  assert.deepEqual(await refusal('install_update'), {
    category: 'invalid_parameters',
    message: 'No update is waiting to be installed',
  })
  assert.deepEqual(executableState(), before)
})

test('a plain HTTP endpoint is refused before any request', async () => {
  requests.length = 0
  const plain = `http://127.0.0.1:${server.address().port}/downloads/latest.json`
  await call('set_setting', { key: 'update_endpoint', value: plain })
  try {
    assert.deepEqual(await refusal('check_for_update'), {
      category: 'system_error',
      message: `Update setup failed: the update endpoint is not an HTTPS address: ${plain}`,
    })
    assert.deepEqual(requests, [])
  } finally {
    await call('set_setting', { key: 'update_endpoint', value: `${base}/downloads/latest.json` })
  }
})

test('an install is refused while a run is in progress, tracked or not', async () => {
  const wait = (ms) => [{ id: 'w', action_type: 'wait', parameters: { duration: ms, unit: 'ms' }, isEnabled: true }]
  // A tracked run: it is listed, and stopped at the end.
  await browser.execute((actions) => {
    window.__VELTO__.invoke('execute_macro_actions_from_editor', { actions, macroId: 'm-upd', macroName: 'Long' })
  }, wait(60000))
  const listed = await waitFor(
    async () => {
      const list = await call('list_active_executions')
      return list.length ? list : null
    },
    { what: 'the tracked run to be listed' },
  )
  await call('check_for_update')
  assert.deepEqual(await refusal('install_update'), { category: 'invalid_parameters', message: 'executions_running' })
  await call('stop_macro_execution', { executionId: listed[0].executionId })
  await waitFor(async () => (await call('list_active_executions')).length === 0, { what: 'the tracked run to end' })

  // A run without an entry (a plain action list): nothing lists it, yet it counts.
  await browser.execute((actions) => {
    window.__VELTO__.invoke('execute_macro_actions', { actions })
  }, wait(20000))
  await waitFor(
    async () => {
      await call('check_for_update')
      const error = await refusal('install_update')
      return error.message === 'executions_running' ? error : null
    },
    { what: 'the untracked run to refuse the install', timeout: 15000 },
  )
  assert.deepEqual(await call('list_active_executions'), [])
})
