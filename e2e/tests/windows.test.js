// The window actions and the navigation gestures through the real executable and the page
// transport, on the desktop's openbox: a small GTK window of the test's own is moved,
// anchored and restacked, and read back through xwininfo and xprop, apart from the program.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { Desktop, VELTO_EXE, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'

const HELPER = join(dirname(VELTO_EXE), 'src', 'input', 'text', 'velto_entry_helper')

let desktop
let browser
let helper
let target // the helper's window id, as "0x%08X"

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

function params(overrides) {
  return {
    category: 'positioning',
    action_type: 'move',
    hwnd: target,
    enable_random_offset: false,
    random_offset_min_x: 0,
    random_offset_max_x: 0,
    random_offset_min_y: 0,
    random_offset_max_y: 0,
    ...overrides,
  }
}

// The frame's top-left corner and size: the client's place on the root less the frame
// extents openbox publishes.
async function frame() {
  const info = await desktop.run('xwininfo', ['-id', target])
  assert.equal(info.code, 0, info.err)
  const field = (name) => Number(info.out.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1])
  const extents = (await desktop.xprop(['-id', target, '_NET_FRAME_EXTENTS'])).match(/= (\d+), (\d+), (\d+), (\d+)/)
  const [left, right, top, bottom] = extents.slice(1).map(Number)
  return {
    x: field('Absolute upper-left X') - left,
    y: field('Absolute upper-left Y') - top,
    width: field('Width') + left + right,
    height: field('Height') + top + bottom,
  }
}

async function frameAt(x, y) {
  return waitFor(
    async () => {
      const f = await frame()
      return f.x === x && f.y === y ? f : null
    },
    { what: `the window's frame at (${x}, ${y})`, timeout: 10000, detail: async () => JSON.stringify(await frame()) },
  )
}

async function rootWindow(property) {
  const out = await desktop.xprop(['-root', property])
  const m = out.match(/# (0x[0-9a-f]+)/)
  return m ? Number(m[1]) : null
}

async function stacking() {
  const out = await desktop.xprop(['-root', '_NET_CLIENT_LIST_STACKING'])
  return (out.match(/0x[0-9a-f]+/g) || []).map(Number)
}

before(async () => {
  note('before-all hook')
  // The helper is built with the program; a run without it is a fault of the set-up, not a
  // reason to leave the window actions untested.
  assert.ok(existsSync(HELPER), `no ${HELPER}: build the velto_entry_helper target beside the program`)
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  helper = desktop.spawn(HELPER, [], { stdio: ['pipe', 'ignore', 'ignore'] })
  const id = await waitFor(
    async () => {
      const r = await desktop.run('xdotool', ['search', '--onlyvisible', '--name', '^velto entry$'])
      const ids = r.out.trim().split('\n').filter(Boolean)
      if (ids.length !== 1) return null
      const extents = await desktop.xprop(['-id', ids[0], '_NET_FRAME_EXTENTS'])
      return extents.includes('=') ? Number(ids[0]) : null
    },
    { what: 'the helper window, framed by openbox', timeout: 20000 },
  )
  target = '0x' + id.toString(16).toUpperCase().padStart(8, '0')
})

after(async () => {
  note('after-all hook')
  helper?.stdin?.end()
  await desktop?.stop()
})

test('execute_system_action moves the frame to absolute and relative places', async () => {
  const moved = await call('execute_system_action', { params: params({ movement_type: 'absolute', x: 123, y: 77 }) })
  assert.deepEqual(moved, {
    success: true,
    message: 'Window moved to (123, 77)',
    action_performed: 'Moved window (absolute positioning)',
  })
  await frameAt(123, 77)

  const relative = await call('execute_system_action', {
    params: params({ movement_type: 'relative', x: -23, y: 23 }),
  })
  assert.equal(relative.message, 'Window moved to (100, 100)')
  await frameAt(100, 100)
})

test('anchoring places the whole frame against the screen edges', async () => {
  const size = await frame()
  const r = await call('execute_system_action', {
    params: params({ action_type: 'anchor', anchor_position: 'bottomRight' }),
  })
  const x = 1280 - size.width
  const y = 800 - size.height
  assert.equal(r.message, `Window anchored to bottomRight at (${x}, ${y})`)
  await frameAt(x, y)
})

test('the page bring-to-front activates the window and send-to-back lowers it', async () => {
  const id = Number(target)
  const back = await call('execute_system_action', {
    params: params({ category: 'layers', action_type: 'sendToBack' }),
  })
  assert.equal(back.message, 'Window sent to back successfully')
  await waitFor(async () => (await stacking())[0] === id, { what: 'the window at the bottom', timeout: 10000 })

  const front = await call('execute_system_action', {
    params: params({
      category: 'layers',
      action_type: 'bringToFront',
      pid: 1,
      process_name: 'velto_entry_helper',
      window_title: 'velto entry',
    }),
  })
  assert.equal(front.message, 'Window brought to front successfully')
  await waitFor(async () => (await stacking()).at(-1) === id && (await rootWindow('_NET_ACTIVE_WINDOW')) === id, {
    what: 'the window on top and active',
    timeout: 10000,
  })
})

test('unknown categories, actions and handles answer their errors and move nothing', async () => {
  const before = await frame()
  for (const [p, message] of [
    [params({ category: 'Size' }), 'Unknown action category'],
    [params({ action_type: 'center' }), 'Unknown positioning action'],
    [params({ action_type: 'anchor', anchor_position: 'center' }), 'Unknown anchor position'],
    [params({ movement_type: 'absolute', x: 1, y: 1, hwnd: '0x7FFFFFF0' }), 'Failed to move window'],
    [params({ hwnd: '1234' }), 'HWND must start with 0x'],
  ]) {
    const r = await invoke(browser, 'execute_system_action', { params: p })
    assert.equal(r.ok, false, message)
    assert.equal(r.error.message, message)
    assert.ok(typeof r.error.category === 'string')
  }
  assert.deepEqual(await frame(), before)
})

test('execute_system_navigation toggles the desktop and refuses what it cannot do', async () => {
  const showing = async () => (await desktop.xprop(['-root', '_NET_SHOWING_DESKTOP'])).includes('= 1')
  const shown = await call('execute_system_navigation', { params: { navigation_type: 'showDesktop' } })
  assert.deepEqual(shown, { success: true, message: 'Bureau affiché/masqué', action_performed: 'System API' })
  await waitFor(showing, { what: 'the desktop shown', timeout: 10000 })
  await call('execute_system_navigation', { params: { navigation_type: 'showDesktop' } })
  await waitFor(async () => !(await showing()), { what: 'the windows back', timeout: 10000 })

  const menu = await invoke(browser, 'execute_system_navigation', { params: { navigation_type: 'runMenu' } })
  assert.equal(menu.ok, false)
  assert.equal(menu.error.message, "Impossible d'ouvrir le menu Exécuter")
  const unknown = await invoke(browser, 'execute_system_navigation', { params: { navigation_type: 'switchwindow' } })
  assert.equal(unknown.error.message, 'Unknown navigation type')
})

test('a macro run moves the window through the window-actions arm', async () => {
  const actions = [
    {
      id: 'w1',
      action_type: 'window_actions_category',
      parameters: { category: 'positioning', movementType: 'absolute', x: 40, y: 30, hwnd: target },
      repeat_count: 1,
      isEnabled: true,
    },
  ]
  const r = await invoke(browser, 'execute_macro_actions', { actions })
  assert.ok(r.ok, JSON.stringify(r.error))
  await frameAt(40, 30)
})
