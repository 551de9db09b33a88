// "Keep in background" in the close dialog, with a tray host and without one. Without a
// StatusNotifierItem host on the bus (no org.kde.StatusNotifierWatcher, or one that has no
// host registered), the dialog says why and the main window is minimised, so it stays in
// the taskbar; with a host (a watcher this test owns on its bus, through dbusmock), the
// window is hidden and the tray icon brings it back. The dialog is used with real X clicks.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { clientWindowByTitle, netWmState } from '../lib/x11.js'
import { invoke, reloadPage, screenshot, startReadyVelto } from '../lib/page.js'

const WATCHER = 'org.kde.StatusNotifierWatcher'
const WATCHER_PATH = '/StatusNotifierWatcher'
const NO_TRAY_FR =
  "Ce bureau n'affiche pas de zone de notification : laissé en arrière-plan, Velto est réduit dans la barre des tâches."

let desktop
let browser
let mainId

async function watcherOwned() {
  const r = await desktop.run('gdbus', [
    'call',
    '--session',
    '--dest',
    'org.freedesktop.DBus',
    '--object-path',
    '/org/freedesktop/DBus',
    '--method',
    'org.freedesktop.DBus.NameHasOwner',
    WATCHER,
  ])
  return r.out.includes('true')
}

async function mock(method, ...args) {
  const r = await desktop.run('gdbus', [
    'call',
    '--session',
    '--dest',
    WATCHER,
    '--object-path',
    WATCHER_PATH,
    '--method',
    `org.freedesktop.DBus.Mock.${method}`,
    ...args,
  ])
  assert.equal(r.code, 0, r.err)
}

// The main window's X id and whether the window manager has it mapped, iconic or neither.
async function mainState() {
  const wmState = await desktop.xprop(['-id', mainId, 'WM_STATE'])
  const net = await netWmState(desktop, mainId)
  const clients = await desktop.xprop(['-root', '_NET_CLIENT_LIST'])
  return {
    iconic: /window state: Iconic/.test(wmState),
    normal: /window state: Normal/.test(wmState),
    hiddenFlag: net.includes('_NET_WM_STATE_HIDDEN'),
    listed: clients.includes(mainId),
  }
}

// A real click of the pointer at the middle of the page element, on the X screen.
async function clickOnScreen(selector) {
  const rect = await waitFor(
    () =>
      browser.execute((s) => {
        const el = document.querySelector(s)
        if (!el) return null
        const r = el.getBoundingClientRect()
        return r.width > 0 ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null
      }, selector),
    { what: `${selector} on the page` },
  )
  const r = await desktop.run('xdotool', [
    'mousemove',
    '--window',
    mainId,
    String(Math.round(rect.x)),
    String(Math.round(rect.y)),
    'click',
    '1',
  ])
  assert.equal(r.code, 0, r.err)
}

async function openCloseDialog() {
  await desktop.run('xdotool', ['windowactivate', '--sync', mainId])
  await waitFor(
    async () => {
      if (await browser.execute(() => !!document.querySelector('[data-close-dialog]'))) return true
      await clickOnScreen('[data-window-control="close"]')
      return false
    },
    { what: 'the close dialog', interval: 1000, timeout: 20000 },
  )
}

const noteText = () => browser.execute(() => document.querySelector('[data-close-dialog-no-tray]')?.textContent ?? null)

async function bringBack() {
  assert.deepEqual(await invoke(browser, 'show_main_window', {}), { ok: true, value: null })
  await waitFor(async () => (await mainState()).normal && !(await mainState()).hiddenFlag, {
    what: 'the main window back',
  })
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await startReadyVelto(desktop)
  mainId = await waitFor(() => clientWindowByTitle(desktop, 'Velto'), { what: 'the main X window', timeout: 20000 })
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('without a tray host the dialog says why and keeping in background minimises the window', async () => {
  assert.equal(await watcherOwned(), false)
  assert.deepEqual(await invoke(browser, 'is_tray_available', {}), { ok: true, value: false })
  await openCloseDialog()
  await waitFor(async () => (await noteText()) === NO_TRAY_FR, { what: 'the no-tray note', detail: noteText })
  await screenshot(browser, 'close-dialog-no-tray')
  await clickOnScreen('[data-close-dialog] [data-choice="background"]')
  await waitFor(async () => (await mainState()).iconic, {
    what: 'the main window minimised',
    detail: async () => JSON.stringify(await mainState()),
  })
  const state = await mainState()
  assert.equal(state.listed, true, 'still in the window list of the taskbar')
  assert.equal(await browser.execute(() => !!document.querySelector('[data-close-dialog]')), false)
  await bringBack()
})

test('the note in the close dialog, light and dark, at 800x600 and full screen', async () => {
  for (const theme of ['light', 'dark']) {
    assert.ok((await invoke(browser, 'set_setting', { key: 'theme', value: theme })).ok)
    await reloadPage(browser)
    await waitFor(() => browser.execute((t) => document.documentElement.dataset.theme === t, theme), {
      what: `the ${theme} theme`,
    })
    for (const size of ['800x600', 'max']) {
      if (size === 'max') await desktop.run('xdotool', ['windowsize', mainId, '100%', '100%'])
      else await desktop.run('xdotool', ['windowsize', '--sync', mainId, '800', '600'])
      await openCloseDialog()
      await waitFor(async () => (await noteText()) === NO_TRAY_FR, { what: 'the no-tray note' })
      await screenshot(browser, `close-dialog-no-tray-${theme}-${size}`)
      await clickOnScreen('[data-close-dialog] [data-choice="cancel"]')
      await waitFor(() => browser.execute(() => !document.querySelector('[data-close-dialog]')), {
        what: 'the dialog closed',
      })
    }
  }
  await invoke(browser, 'set_setting', { key: 'theme', value: 'light' })
  await reloadPage(browser)
})

test('a watcher with no host registered counts as no tray host', async () => {
  const watcher = desktop.spawn('/usr/bin/python3', ['-m', 'dbusmock', WATCHER, WATCHER_PATH, WATCHER])
  await waitFor(watcherOwned, { what: 'the watcher on the bus', timeout: 30000 })
  await mock('AddMethod', '', 'RegisterStatusNotifierItem', 's', '', '')
  await mock('AddMethod', '', 'RegisterStatusNotifierHost', 's', '', '')
  await mock('AddProperty', '', 'RegisteredStatusNotifierItems', '<@as []>')
  await mock('AddProperty', '', 'ProtocolVersion', '<0>')
  await mock('AddProperty', '', 'IsStatusNotifierHostRegistered', '<false>')
  assert.deepEqual(await invoke(browser, 'is_tray_available', {}), { ok: true, value: false })
  await openCloseDialog()
  await waitFor(async () => (await noteText()) === NO_TRAY_FR, { what: 'the no-tray note' })
  await clickOnScreen('[data-close-dialog] [data-choice="background"]')
  await waitFor(async () => (await mainState()).iconic, { what: 'the main window minimised' })
  await bringBack()

  // A host registers with the watcher: the window is now hidden, not minimised.
  await mock('UpdateProperties', WATCHER, "{'IsStatusNotifierHostRegistered': <true>}")
  assert.deepEqual(await invoke(browser, 'is_tray_available', {}), { ok: true, value: true })
  await openCloseDialog()
  // The dialog asked when it opened; no note comes.
  await waitFor(
    () => browser.execute(() => !!document.querySelector('[data-close-dialog] [data-choice="background"]')),
    { what: 'the buttons' },
  )
  await screenshot(browser, 'close-dialog-with-tray')
  assert.equal(await noteText(), null)
  await clickOnScreen('[data-close-dialog] [data-choice="background"]')
  await waitFor(
    async () => {
      const s = await mainState()
      return !s.normal && !s.iconic
    },
    { what: 'the main window withdrawn', detail: async () => JSON.stringify(await mainState()) },
  )
  await bringBack()
  watcher.kill('SIGTERM')
  await waitFor(async () => !(await watcherOwned()), { what: 'the watcher gone', timeout: 15000 })
  assert.deepEqual(await invoke(browser, 'is_tray_available', {}), { ok: true, value: false })
})
