// Notifications through the real executable: a notification daemon mocked by dbusmock on
// the desktop's private session bus sees the Notify call; a click sent back through its
// ActionInvoked signal brings the main window forward and reaches the page; with no
// service on the bus, a message box above every window stands in, and nothing waits for
// it to be closed. Macro runs with a notification step go on at once, with the real
// notification daemon on the bus and without any.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { actionRow, storeMacro } from '../lib/macros.js'
import { invoke, recordEvents, recordedEvents, startInPage, settledInPage } from '../lib/page.js'

const NAME = 'org.freedesktop.Notifications'
const PATH = '/org/freedesktop/Notifications'
const DAEMON = '/usr/lib/notification-daemon/notification-daemon'
const NOTIFYING = '22222222-bbbb-4000-8000-000000000001'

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
    'call',
    '--session',
    '--dest',
    'org.freedesktop.DBus',
    '--object-path',
    '/org/freedesktop/DBus',
    '--method',
    'org.freedesktop.DBus.NameHasOwner',
    NAME,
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
    params: {
      title: 'Backup',
      messages: ['Done <fast>', 'ok'],
      duration_type: 'medium',
      sound_path: 'reminder',
      launch: 'macro-execution:42',
    },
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

  const emitted = await gdbus(
    'org.freedesktop.DBus.Mock.EmitSignal',
    NAME,
    'ActionInvoked',
    'us',
    `[<uint32 ${ids}>, <'default'>]`,
  )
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

async function boxesShown(title) {
  const r = await desktop.run('xdotool', ['search', '--onlyvisible', '--name', title])
  return r.code === 0 ? r.out.trim().split('\n') : []
}

// Closes every message box of that title the way a user does: activate it, press Return.
async function closeBoxes(title) {
  await waitFor(
    async () => {
      const ids = await boxesShown(title)
      for (const id of ids) await desktop.run('xdotool', ['windowactivate', '--sync', id, 'key', 'Return'])
      return (await boxesShown(title)).length === 0
    },
    { what: `the message boxes "${title}" closed`, timeout: 15000 },
  )
}

test('without a service the message box stands in, above every window, and the answer comes at once', async () => {
  mock.kill('SIGTERM')
  await waitFor(async () => !(await serviceOwned()), { what: 'the mock gone from the bus', timeout: 15000 })
  await startInPage(
    browser,
    'fallback',
    `window.__VELTO__.invoke('display_notification', { params: { title: 'Velto fallback check', messages: ['No service'] } })`,
  )
  const id = await waitFor(async () => (await boxesShown('^Velto fallback check$'))[0] || null, {
    what: 'the message box',
    timeout: 15000,
  })
  await waitFor(async () => /_NET_WM_STATE_ABOVE/.test(await desktop.xprop(['-id', id, '_NET_WM_STATE'])), {
    what: 'the message box kept above',
    timeout: 10000,
    detail: async () => desktop.xprop(['-id', id, '_NET_WM_STATE']),
  })
  // Answered while the box is still on screen: nothing waits for the user.
  const r = await settledInPage(browser, 'fallback')
  assert.ok(r.ok, JSON.stringify(r.error))
  assert.equal(r.value.message, 'Fallback notification displayed successfully!')
  assert.equal(r.value.action_performed, 'Displayed fallback notification: Velto fallback check')
  assert.match(r.value.notification_id, /^fallback_\d+$/)
  assert.equal(await visible('^Velto fallback check$'), true)

  await closeBoxes('^Velto fallback check$')
  // The page is still there behind it.
  assert.deepEqual(await invoke(browser, 'list_active_executions', {}), { ok: true, value: [] })
  assert.equal(await visible('^Velto$'), true)
})

const notificationStep = (title) => ({ title, messageText: 'From a macro' })

// With the real notification daemon on the bus, and with no service at all (the message box
// stands in): a run by id shows its notification and goes on to its long wait, where a stop
// reaches it; a synchronous run after it is answered.
for (const withDaemon of [true, false]) {
  const label = withDaemon ? 'with the notification daemon' : 'without a notification service'
  test(`${label}, a notification step never holds its run`, async (t) => {
    let daemon
    t.after(() => daemon?.kill('SIGTERM'))
    if (withDaemon) {
      daemon = desktop.spawn(DAEMON, ['--replace'])
      await waitFor(serviceOwned, { what: 'the notification daemon on the bus', timeout: 30000 })
    } else {
      assert.equal(await serviceOwned(), false)
    }
    const title = withDaemon ? 'Velto step daemon' : 'Velto step box'
    await storeMacro(browser, NOTIFYING, 'Notify then wait', [
      actionRow('b1000000-0000-4000-8000-000000000001', NOTIFYING, 0, 'notification', notificationStep(title)),
      actionRow('b1000000-0000-4000-8000-000000000002', NOTIFYING, 1, 'wait', { duration: 600000 }),
    ])
    await recordEvents(browser)
    const runLogStart = desktop.logFile().length
    const executionId = await call('execute_macro_by_id_async', { macroId: NOTIFYING })
    // The step has answered: the run goes on to its wait.
    await waitFor(() => desktop.logFile().slice(runLogStart).includes('Notification executed successfully'), {
      what: 'the notification step to answer',
      timeout: 20000,
    })
    assert.deepEqual(await call('list_active_executions', {}), [
      { executionId, macroId: NOTIFYING, macroName: 'Notify then wait' },
    ])
    if (!withDaemon)
      await waitFor(async () => (await boxesShown(`^${title}$`)).length === 1, {
        what: 'the message box of the run',
        timeout: 15000,
      })
    assert.equal(await call('stop_macro_execution', { executionId }), null)
    await waitFor(async () => (await recordedEvents(browser)).some(([n]) => n === 'macro-execution-stopped') || null, {
      what: 'the run to stop',
      timeout: 20000,
      detail: async () => JSON.stringify(await recordedEvents(browser)),
    })
    assert.deepEqual(await call('list_active_executions', {}), [])

    // A synchronous run after it is answered, its notification step with the service's result.
    const actions = [
      { id: 's1', action_type: 'notification', parameters: notificationStep(title), repeat_count: 1, isEnabled: true },
      { id: 's2', action_type: 'wait', parameters: { duration: 1000 }, repeat_count: 1, isEnabled: true },
    ]
    const logBefore = desktop.logFile().length
    await startInPage(
      browser,
      'sync',
      `window.__VELTO__.invoke('execute_macro_actions', { actions: ${JSON.stringify(actions)} })`,
    )
    const r = await settledInPage(browser, 'sync', { timeout: 30000 })
    assert.ok(r.ok, JSON.stringify(r.error))
    const log = desktop.logFile().slice(logBefore)
    const expected = withDaemon
      ? 'Toast notification displayed successfully'
      : 'Fallback notification displayed successfully!'
    assert.match(log, new RegExp(`Notification executed successfully: .*${expected.replace(/[.!]/g, '\\$&')}`))
    if (withDaemon) {
      assert.equal((await boxesShown(`^${title}$`)).length, 0)
      daemon.kill('SIGTERM')
      await waitFor(async () => !(await serviceOwned()), { what: 'the daemon gone from the bus', timeout: 15000 })
    } else {
      // Both boxes are still up, each waiting for the user alone.
      assert.equal((await boxesShown(`^${title}$`)).length, 2)
      await closeBoxes(`^${title}$`)
    }
  })
}
