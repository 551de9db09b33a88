// Notifications through the real executable: a notification daemon mocked by dbusmock on
// the desktop's private session bus sees the Notify call; a click sent back through its
// ActionInvoked signal brings the main window forward and reaches the page; with no
// service on the bus, a message box above every window stands in until it is closed.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke, recordEvents, recordedEvents, startInPage, settledInPage } from '../lib/page.js'

const NAME = 'org.freedesktop.Notifications'
const PATH = '/org/freedesktop/Notifications'

let desktop
let browser
let mock

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

function gdbus(method, ...args) {
  return desktop.run('gdbus', ['call', '--session', '--dest', NAME, '--object-path', PATH, '--method', method, ...args])
}

async function serviceOwned() {
  const r = await desktop.run('gdbus', [
    'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
    '--method', 'org.freedesktop.DBus.NameHasOwner', NAME,
  ])
  return r.out.includes('true')
}

async function visible(title) {
  return (await desktop.run('xdotool', ['search', '--onlyvisible', '--name', title])).code === 0
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  mock = desktop.spawn('/usr/bin/python3', ['-m', 'dbusmock', '--template', 'notification_daemon'])
  await waitFor(serviceOwned, { what: 'the notification mock on the bus', timeout: 30000 })
  browser = await desktop.startVelto()
  await recordEvents(browser)
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('display_notification hands the service its summary, body, actions and hints', async () => {
  const result = await call('display_notification', {
    params: { title: 'Backup', messages: ['Done <fast>', 'ok'], duration_type: 'medium', sound_path: 'reminder', launch: 'macro-execution:42' },
  })
  assert.equal(result.success, true)
  assert.equal(result.message, 'Toast notification displayed successfully')
  assert.equal(result.action_performed, 'Displayed toast notification: Backup')
  assert.match(result.notification_id, /^toast_\d+$/)

  const calls = await gdbus('org.freedesktop.DBus.Mock.GetCalls')
  assert.equal(calls.code, 0, calls.err)
  assert.match(calls.out, /'Notify'/)
  assert.match(calls.out, /<'Velto'>/)
  assert.match(calls.out, /<'Backup'>/)
  assert.match(calls.out, /<'Done &lt;fast&gt;\\nok'>/)
  assert.match(calls.out, /<\['default', ''\]>/)
  assert.match(calls.out, /'sound-name': <'window-attention'>/)
  assert.match(calls.out, /<25000>/)
})

test('the default action shows the main window and emits notification-activated', async () => {
  await call('display_notification', { params: { title: 'Click me', launch: 'macro-execution:7' } })
  const calls = await gdbus('org.freedesktop.DBus.Mock.GetCalls')
  const ids = [...calls.out.matchAll(/'Notify'/g)].length
  await call('hide_main_window', {})
  await waitFor(async () => !(await visible('^Velto$')), { what: 'the main window hidden', timeout: 10000 })

  const emitted = await gdbus('org.freedesktop.DBus.Mock.EmitSignal', NAME, 'ActionInvoked', 'us', `[<uint32 ${ids}>, <'default'>]`)
  assert.equal(emitted.code, 0, emitted.err)
  await waitFor(async () => await visible('^Velto$'), { what: 'the main window shown again', timeout: 15000 })
  const events = await waitFor(
    async () => {
      const all = (await recordedEvents(browser)).filter(([name]) => name === 'notification-activated')
      return all.length ? all : null
    },
    { what: 'the notification-activated event', timeout: 15000 },
  )
  assert.deepEqual(events, [['notification-activated', 'macro-execution:7']])
})

test('without a service the message box stands in, above every window, until it is closed', async () => {
  mock.kill('SIGTERM')
  await waitFor(async () => !(await serviceOwned()), { what: 'the mock gone from the bus', timeout: 15000 })
  await startInPage(browser, 'fallback', `window.__VELTO__.invoke('display_notification', { params: { title: 'Velto fallback check', messages: ['No service'] } })`)
  const id = await waitFor(
    async () => {
      const r = await desktop.run('xdotool', ['search', '--onlyvisible', '--name', '^Velto fallback check$'])
      return r.code === 0 ? r.out.trim().split('\n')[0] : null
    },
    { what: 'the message box', timeout: 15000 },
  )
  await waitFor(async () => /_NET_WM_STATE_ABOVE/.test(await desktop.xprop(['-id', id, '_NET_WM_STATE'])), {
    what: 'the message box kept above',
    timeout: 10000,
    detail: async () => desktop.xprop(['-id', id, '_NET_WM_STATE']),
  })
  // Still waiting for the user.
  assert.equal(await browser.execute(() => (window.__veltoSettled || {}).fallback || null), null)

  await waitFor(
    async () => {
      await desktop.run('xdotool', ['windowactivate', '--sync', id, 'key', 'Return'])
      return !(await visible('^Velto fallback check$'))
    },
    { what: 'the message box closed', timeout: 15000 },
  )
  const r = await settledInPage(browser, 'fallback')
  assert.ok(r.ok, JSON.stringify(r.error))
  assert.equal(r.value.message, 'Fallback notification displayed successfully!')
  assert.equal(r.value.action_performed, 'Displayed fallback notification: Velto fallback check')
  assert.match(r.value.notification_id, /^fallback_\d+$/)
  // The page is still there behind it.
  assert.deepEqual(await call('list_active_executions', {}), [])
  assert.equal(await visible('^Velto$'), true)
})
