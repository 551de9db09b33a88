// The real executable on a private desktop, driven through WebKitWebDriver.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { Desktop, VELTO_EXE, waitFor } from '../lib/fixture.js'
import { invoke, recordEvents, recordedEvents } from '../lib/page.js'

let desktop
let browser

before(async () => {
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
})

after(async () => {
  await desktop?.stop()
})

test('the main window shows the embedded page', async () => {
  assert.equal(await browser.getTitle(), 'Velto')
  const url = await browser.getUrl()
  assert.match(url, /^velto:\/\/localhost\//)
  assert.equal(await browser.execute(() => window.__VELTO__.label), 'main')
  await waitFor(() => browser.execute(() => document.querySelector('#app')?.children.length > 0), {
    what: 'the page to mount',
  })
  const app = await browser.execute(() => window.__VELTO__.app)
  assert.deepEqual(app, { name: 'Velto', version: '0.3.0', identifier: 'com.velto.app' })
})

// The engine settings the program gives its web processes: no composited layers, and the
// optimizing compiler only for functions that run ten thousand times.
test('the web processes start with the engine settings of the program', async () => {
  const web = desktop.velto.members().filter((m) => m.cmd.endsWith('WebKitWebProcess'))
  assert.ok(web.length > 0, 'no web process in the group')
  for (const m of web) {
    const env = readFileSync(`/proc/${m.pid}/environ`, 'utf8').split('\0')
    assert.ok(env.includes('WEBKIT_DISABLE_COMPOSITING_MODE=1'), `compositing, web process ${m.pid}`)
    assert.ok(
      env.includes('JSC_thresholdForOptimizeAfterWarmUp=10000'),
      `the compiler's threshold, web process ${m.pid}`,
    )
  }
})

test('a command makes the round trip', async () => {
  assert.deepEqual(await invoke(browser, 'list_active_executions'), { ok: true, value: [] })
  assert.deepEqual(await invoke(browser, 'take_pending_macro_launch'), { ok: true, value: null })
})

test('an unknown command and bad arguments get their exact errors', async () => {
  assert.deepEqual(await invoke(browser, 'no_such_command'), { ok: false, error: 'Command no_such_command not found' })
  assert.deepEqual(await invoke(browser, 'Read_logs'), { ok: false, error: 'Command Read_logs not found' })
  assert.deepEqual(await invoke(browser, 'stop_macro_execution', {}), {
    ok: false,
    error:
      'invalid args `executionId` for command `stop_macro_execution`: command stop_macro_execution missing required key executionId',
  })
  assert.deepEqual(await invoke(browser, 'stop_macro_execution', { executionId: 'nope' }), {
    ok: false,
    error: 'Execution not found',
  })
})

test('shell operations outside the permission set are refused', async () => {
  for (const cmd of [
    'plugin:window|set_size',
    'plugin:sql|execute',
    'plugin:global-shortcut|register',
    'plugin:updater|check',
  ]) {
    assert.deepEqual(await invoke(browser, cmd, {}), { ok: false, error: `Command ${cmd} not allowed by ACL` })
  }
  assert.deepEqual(await invoke(browser, 'plugin:app|version'), { ok: true, value: '0.3.0' })
})

test('a malformed bridge message is refused and the page goes on', async () => {
  // Straight to the handler, whose reply is JSON text.
  const reply = JSON.parse(
    await browser.executeAsync((done) => {
      window.webkit.messageHandlers.velto.postMessage('not an object').then(
        (r) => done(typeof r === 'string' ? r : JSON.stringify({ notText: r })),
        (e) => done(JSON.stringify({ rejected: String(e) })),
      )
    }),
  )
  assert.deepEqual(reply, { ok: false, error: 'Malformed bridge message' })
  assert.deepEqual(await invoke(browser, 'list_active_executions'), { ok: true, value: [] })
})

test('a second start hands its macro launch to the first and exits 0', async () => {
  await recordEvents(browser)
  const second = desktop.spawn(VELTO_EXE, ['--run-macro', '  m-42  ', '--show-overlay'])
  const code = await new Promise((resolve) => second.on('close', resolve))
  assert.equal(code, 0)
  const events = await waitFor(
    async () => {
      const e = (await recordedEvents(browser)).filter(([name]) => name === 'desktop-macro-launch-requested')
      return e.length ? e : null
    },
    { what: 'the hand-off event', timeout: 10000 },
  )
  assert.deepEqual(events, [['desktop-macro-launch-requested', { macroId: 'm-42', showOverlay: true }]])
})
