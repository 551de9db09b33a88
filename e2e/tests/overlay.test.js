// The macro overlay through the real executable on openbox: shown beside the main window
// without taking its focus, kept above and out of the taskbar, placed in each corner of the
// 1280 x 800 screen, toggled and hidden; its page lists the stored macros, searches them
// and starts the one picked; and the main page hides it after a run when its settings say so.
import { test, before, after } from 'node:test'
import { dirname, join } from 'node:path'
import assert from 'node:assert/strict'
import { Desktop, VELTO_EXE, note, waitFor } from '../lib/fixture.js'
import { invoke, reloadPage } from '../lib/page.js'
import { userInput, windowGeometry } from '../lib/input.js'

let desktop
let browser
let mainHandle
let mainId
let overlayId

const STAMP = 1700000000000
const SCREEN = { width: 1280, height: 800 }
const SIZE = { width: 300, height: 340 }

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

async function windowNamed(pattern, { visible = false } = {}) {
  return waitFor(
    async () => {
      const args = ['search', ...(visible ? ['--onlyvisible'] : []), '--name', pattern]
      const ids = (await desktop.run('xdotool', args)).out.trim().split('\n').filter(Boolean)
      return ids.length === 1 ? Number(ids[0]) : null
    },
    { what: `one window named ${pattern}`, timeout: 20000 },
  )
}

const geometry = (id) => windowGeometry(desktop, id)

const mapped = async () => (await geometry(overlayId)).viewable

async function waitMapped(want, what) {
  await waitFor(async () => (await mapped()) === want, { what, timeout: 10000 })
}

async function activeWindow() {
  const out = await desktop.xprop(['-root', '_NET_ACTIVE_WINDOW'])
  const m = out.match(/# (0x[0-9a-f]+)/)
  return m ? Number(m[1]) : null
}

async function wmState(id) {
  return desktop.xprop(['-id', String(id), '_NET_WM_STATE'])
}

function row(id, macroId, position, actionType, parameters) {
  return {
    id,
    macro_id: macroId,
    action_type: actionType,
    category: null,
    parameters: JSON.stringify(parameters),
    description: null,
    repeat_count: null,
    position,
    position_x: null,
    position_y: null,
    is_enabled: true,
    created_at: STAMP,
    updated_at: STAMP,
  }
}

async function store(id, name, { enabled = true, runs = 0, wait = 50 } = {}) {
  await call('save_macro_with_actions', {
    macroData: {
      id,
      name,
      created_at: STAMP,
      updated_at: STAMP,
      last_opened: null,
      is_favorite: false,
      is_enabled: enabled,
      folder_id: null,
      version: 1,
      tags: '[]',
      execution_count: runs,
      icon_name: 'KivoIcon',
      icon_color: 'green',
      shortcut: null,
      execution_mode: 'debounce',
      actions_count: 1,
      graph_json: null,
    },
    actions: [row(id.replace('22222222-bbbb', '33333333-cccc'), id, 0, 'delay', { duration: wait })],
  })
}

// A GTK window with an entry, of a program other than Velto.
const ENTRY_HELPER = join(dirname(VELTO_EXE), 'src/input/text/velto_entry_helper')

const id = (n) => `22222222-bbbb-4000-8000-${String(n).padStart(12, '0')}`

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  mainHandle = await browser.getWindowHandle()
  mainId = await windowNamed('^Velto$', { visible: true })
  // The start-up thread creates the overlay hidden half a second after set-up.
  overlayId = await windowNamed('^Velto Overlay$')
  await waitFor(async () => (await activeWindow()) === mainId, { what: 'the main window active', timeout: 15000 })
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('the overlay starts hidden and shows above the others without taking the focus', async () => {
  assert.equal(await mapped(), false)
  assert.equal(await call('is_macro_overlay_visible'), false)

  assert.equal(await call('show_macro_overlay', { focus: false }), null)
  await waitMapped(true, 'the overlay on the screen')
  assert.equal(await call('is_macro_overlay_visible'), true)
  const state = await waitFor(
    async () => {
      const s = await wmState(overlayId)
      return s.includes('_NET_WM_STATE_ABOVE') && s.includes('_NET_WM_STATE_SKIP_TASKBAR') ? s : null
    },
    { what: 'the overlay kept above and out of the taskbar', timeout: 10000, detail: () => wmState(overlayId) },
  )
  assert.match(state, /_NET_WM_STATE_SKIP_PAGER/)
  // openbox has managed the window (its state is set): the focus stayed where it was.
  assert.equal(await activeWindow(), mainId)
  assert.equal(await call('show_macro_overlay', { focus: false }), null)
  await waitMapped(true, 'the overlay still shown')
  assert.equal(await activeWindow(), mainId)

  assert.equal(await call('hide_macro_overlay'), null)
  await waitMapped(false, 'the overlay hidden')
  assert.equal(await call('is_macro_overlay_visible'), false)
  assert.equal(await call('hide_macro_overlay'), null, 'hiding a hidden overlay is no failure')
})

test('with another program active, the overlay shows without taking its focus, drawn opaque', async () => {
  // Another program's window, active, as when the user works in it while a macro starts.
  const other = desktop.spawn(ENTRY_HELPER, [], { stdio: ['pipe', 'ignore', 'ignore'] })
  const otherId = await windowNamed('^velto entry$', { visible: true })
  await desktop.run('xdotool', ['windowactivate', String(otherId)])
  await waitFor(async () => (await activeWindow()) === otherId, { what: 'the other program active', timeout: 15000 })

  for (const round of ['first showing', 'shown again after hiding']) {
    assert.equal(await call('show_macro_overlay', { focus: false }), null)
    await waitMapped(true, `the overlay on the screen (${round})`)
    await waitFor(async () => (await wmState(overlayId)).includes('_NET_WM_STATE_ABOVE'), {
      what: `openbox managing the overlay (${round})`,
      timeout: 10000,
    })
    // A round trip through openbox after it managed the overlay: any focus change is done.
    await desktop.run('xdotool', ['getactivewindow'])
    assert.equal(await activeWindow(), otherId, `the other program keeps the focus (${round})`)
    assert.equal(await call('hide_macro_overlay'), null)
    await waitMapped(false, `the overlay hidden (${round})`)
  }

  // No compositing manager runs here: the overlay has no alpha channel to draw through.
  const info = await desktop.run('xwininfo', ['-id', String(overlayId)])
  assert.match(info.out, /Depth:\s+24\b/)
  other.kill('SIGTERM')
  await desktop.run('xdotool', ['windowactivate', String(mainId)])
  await waitFor(async () => (await activeWindow()) === mainId, { what: 'the main window active again', timeout: 15000 })
})

test('the position setting places the overlay in each corner of the primary monitor', async () => {
  await call('show_macro_overlay', { focus: false })
  await waitMapped(true, 'the overlay on the screen')
  const right = SCREEN.width - SIZE.width - 24
  const bottom = SCREEN.height - SIZE.height - 24
  for (const [position, x, y] of [
    ['topLeft', 24, 24],
    ['bottomLeft', 24, bottom],
    ['bottomRight', right, bottom],
    ['topRight', right, 24],
    ['bottomLeft', 24, bottom],
    ['TopLeft', right, 24], // names are exact: anything else is the top right
  ]) {
    assert.equal(await call('set_macro_overlay_position', { position }), null)
    await waitFor(
      async () => {
        const g = await geometry(overlayId)
        return g.x === x && g.y === y
      },
      {
        what: `the overlay at (${x}, ${y}) for ${position}`,
        timeout: 10000,
        detail: async () => JSON.stringify(await geometry(overlayId)),
      },
    )
  }
  assert.deepEqual([(await geometry(overlayId)).width, (await geometry(overlayId)).height], [SIZE.width, SIZE.height])
  const missing = await invoke(browser, 'set_macro_overlay_position', {})
  assert.equal(missing.ok, false)
  assert.match(missing.error, /position/)
  await call('hide_macro_overlay')
  await waitMapped(false, 'the overlay hidden')
})

test('the toggle shows the overlay with the focus and hides it again', async () => {
  assert.equal(await call('toggle_macro_overlay'), true)
  await waitMapped(true, 'the overlay shown by the toggle')
  await waitFor(async () => (await activeWindow()) === overlayId, { what: 'the overlay focused', timeout: 10000 })
  assert.equal(await call('is_macro_overlay_visible'), true)

  assert.equal(await call('toggle_macro_overlay'), false)
  await waitMapped(false, 'the overlay hidden by the toggle')
  assert.equal(await call('is_macro_overlay_visible'), false)
  await call('show_main_window')
  await waitFor(async () => (await activeWindow()) === mainId, { what: 'the main window active again', timeout: 10000 })
})

test('the main page hides the overlay after a run when its settings say so', async () => {
  await store(id(90), 'Short wait', { wait: 300 })
  await call('set_setting', { key: 'overlay.hideAfterExecution', value: 'true' })
  await call('set_setting', { key: 'overlay.hideDelaySeconds', value: '1' })
  const executionId = await call('execute_macro_by_id_async', { macroId: id(90) })
  assert.equal(typeof executionId, 'string')
  await waitMapped(true, 'the overlay shown when the run started')
  assert.equal(await activeWindow(), mainId, 'shown without taking the focus')
  await waitMapped(false, 'the overlay hidden a second after the run')

  await call('set_setting', { key: 'overlay.hideAfterExecution', value: 'false' })
  await call('execute_macro_by_id_async', { macroId: id(90) })
  await waitMapped(true, 'the overlay shown for the second run')
  await waitFor(async () => (await call('list_active_executions')).length === 0, {
    what: 'the run over',
    timeout: 10000,
  })
  // With the setting off it stays: give the one-second hide its time, then some.
  const until = Date.now() + 2500
  await waitFor(async () => Date.now() > until || !(await mapped()), { what: 'the hide delay to pass', timeout: 5000 })
  assert.equal(await mapped(), true, 'left shown with hideAfterExecution off')
  await call('hide_macro_overlay')
  await waitMapped(false, 'the overlay hidden')
})

test('a desktop launch that asks for the overlay shows it even with the panel switched off', async () => {
  await store(id(91), 'Lancée du bureau', { wait: 1500 })
  await call('set_setting', { key: 'overlay.enabled', value: 'false' })
  await call('set_setting', { key: 'overlay.hideAfterExecution', value: 'false' })
  const launch = async (args) => {
    const second = desktop.spawn(VELTO_EXE, args)
    assert.equal(await new Promise((resolve) => second.on('close', resolve)), 0)
  }
  const runningNow = async () => (await call('list_active_executions')).some((run) => run.macroId === id(91))
  try {
    // Without the flag the switched-off panel stays hidden through the whole run.
    await launch(['--run-macro', id(91)])
    await waitFor(runningNow, { what: 'the launched macro running', timeout: 10000 })
    assert.equal(await mapped(), false)
    await waitFor(async () => !(await runningNow()), { what: 'the launched macro over', timeout: 10000 })
    assert.equal(await mapped(), false)

    await launch(['--show-overlay', '--run-macro', ` ${id(91)} `])
    await waitMapped(true, 'the overlay shown for the launch')
    await waitFor(runningNow, { what: 'the launched macro running', timeout: 10000 })
    assert.equal(await activeWindow(), mainId, 'shown without taking the focus')
  } finally {
    await call('set_setting', { key: 'overlay.enabled', value: 'true' })
  }
  await waitFor(async () => !(await runningNow()), { what: 'the launched macro over', timeout: 10000 })
  await call('hide_macro_overlay')
  await waitMapped(false, 'the overlay hidden')
})

// The overlay's own view, as WebDriver sees it; the main view's otherwise.
async function overlayPage() {
  for (const handle of await browser.getWindowHandles()) {
    await browser.switchToWindow(handle)
    if ((await browser.execute(() => window.__VELTO__.label)) === 'macro-overlay') return handle
  }
  await browser.switchToWindow(mainHandle)
  return null
}

test('the overlay page lists the stored macros, searches them and starts the one picked', async () => {
  await store(id(1), 'Rapport du matin', { runs: 9 })
  await store(id(2), 'Rapport du soir', { runs: 7 })
  await store(id(3), 'Ouvrir la messagerie', { runs: 5 })
  await store(id(4), 'Archiver', { runs: 3 })
  await store(id(5), 'Rarement utilisée', { runs: 1 })
  await store(id(6), 'Rapport désactivé', { runs: 50, enabled: false })
  await store(id(7), 'Longue attente', { runs: 0, wait: 4000 })
  await call('show_macro_overlay', { focus: false })
  await waitMapped(true, 'the overlay on the screen')

  const handle = await overlayPage()
  if (!handle) {
    // WebDriver does not reach the overlay's own view: its page is loaded in the main view.
    note('the overlay view is not driven by WebDriver; loading its page in the main view')
    await browser.url('velto://localhost/index.html?overlay=1')
  }
  // The user's hands on the window that shows the page.
  const user = userInput(desktop, () => browser, { windowId: handle ? overlayId : mainId })
  try {
    const names = () =>
      browser.execute(() => [...document.querySelectorAll('[data-test="macro-name"]')].map((n) => n.textContent.trim()))
    // Stored while it was loaded: "macros-changed" or a reload brings them.
    await browser.execute(() =>
      window.__VELTO__.invoke('plugin:event|emit', { event: 'macros-changed', payload: null }).catch(() => {}),
    )
    const offered = await waitFor(
      async () => {
        const n = await names()
        return n.length === 4 && n[0] === 'Rapport du matin' ? n : null
      },
      { what: 'the four most run macros offered', timeout: 15000, detail: async () => JSON.stringify(await names()) },
    )
    assert.deepEqual(offered, ['Rapport du matin', 'Rapport du soir', 'Ouvrir la messagerie', 'Archiver'])

    await user.fill('[data-test="search"]', 'RAPPORT')
    await waitFor(
      async () => JSON.stringify(await names()) === JSON.stringify(['Rapport du matin', 'Rapport du soir']),
      {
        what: 'the two enabled reports found',
        timeout: 10000,
        detail: async () => JSON.stringify(await names()),
      },
    )
    await user.fill('[data-test="search"]', 'attente')
    await waitFor(async () => (await names())[0] === 'Longue attente', { what: 'the long wait found', timeout: 10000 })
    await user.click(`[data-macro-id="${id(7)}"]`)

    const runs = await waitFor(
      async () => {
        const list = await call('list_active_executions')
        return list.length === 1 ? list : null
      },
      { what: 'the picked macro running', timeout: 10000 },
    )
    assert.equal(runs[0].macroId, id(7))
    assert.equal(runs[0].macroName, 'Longue attente')
    await waitFor(
      () =>
        browser.execute(
          () => document.querySelector('[data-test="runs"]')?.textContent.includes('Longue attente') ?? false,
        ),
      { what: 'the run listed in the panel', timeout: 10000 },
    )
    await user.click('[data-test="stop"]')
    await waitFor(async () => (await call('list_active_executions')).length === 0, {
      what: 'the run stopped',
      timeout: 10000,
    })
    await waitFor(() => browser.execute(() => document.querySelector('[data-test="runs"]') === null), {
      what: 'the run gone from the panel',
      timeout: 10000,
    })
  } finally {
    await browser.switchToWindow(mainHandle)
  }
})

test('the overlay speaks the language chosen in the main window', async () => {
  await call('set_setting', { key: 'locale', value: 'en' })
  await reloadPage(browser)
  await waitFor(() => browser.execute(() => document.documentElement.lang === 'en'), {
    what: 'the main page in English',
  })
  await call('show_macro_overlay', { focus: false })
  await waitMapped(true, 'the overlay on the screen')
  const handle = await overlayPage()
  if (!handle) {
    note('the overlay view is not driven by WebDriver: its language is not read here')
    await call('set_setting', { key: 'locale', value: 'fr' })
    return
  }
  try {
    // The overlay reads the language again each time it is shown, so its first frame may
    // still be in the one before.
    let placeholder = null
    await waitFor(
      async () => {
        placeholder = await browser.execute(() => document.querySelector('[data-test="search"]')?.placeholder ?? null)
        return placeholder === 'Search…'
      },
      { what: 'the overlay search field in English', detail: () => `its placeholder: ${placeholder}` },
    )
  } finally {
    await browser.switchToWindow(mainHandle)
    await call('set_setting', { key: 'locale', value: 'fr' })
    await reloadPage(browser)
  }
})
