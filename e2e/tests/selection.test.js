// The selection commands through the real executable and the page transport, while
// xdotool plays the user on the desktop's own X server: a drag on the area overlay answers
// the rectangle and the screen under it, a click on the point overlay the point, and Escape
// cancels.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'
import { decodePng } from '../lib/png.js'

let desktop
let browser

// Starts a command without waiting for it; `settled` tells whether it has answered.
function start(cmd) {
  const call = { settled: false }
  call.reply = invoke(browser, cmd, {}).finally(() => {
    call.settled = true
  })
  return call
}

// Waits until the overlay of that title is on the screen.
async function overlayShown(title) {
  await waitFor(async () => (await desktop.run('xdotool', ['search', '--onlyvisible', '--name', title])).code === 0, {
    what: `the overlay "${title}"`,
    timeout: 15000,
  })
}

// Presses Escape until the call answers: the overlay takes the keyboard a moment after it
// shows, and a key pressed before that goes to another window.
async function escapeUntilSettled(call) {
  await waitFor(
    async () => {
      if (call.settled) return true
      await desktop.run('xdotool', ['key', 'Escape'])
      return call.settled
    },
    { what: 'the selection to answer Escape', timeout: 20000, interval: 200 },
  )
  return call.reply
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('a drag on the area overlay answers the rectangle and the screen under it', async () => {
  const area = { x: 1100, y: 650, width: 150, height: 110 }
  const before = await invoke(browser, 'capture_screen_area', { parameters: { capture_type: 'area', ...area } })
  assert.ok(before.ok, JSON.stringify(before.error))
  const expected = decodePng(before.value.data_url)

  const call = start('capture_area_with_selection')
  await overlayShown('Velto area selection')
  const dragged = await desktop.run('xdotool', [
    'mousemove',
    '1250',
    '760',
    'mousedown',
    '1',
    'mousemove',
    '1175',
    '705',
    'mousemove',
    '1100',
    '650',
    'mouseup',
    '1',
  ])
  assert.equal(dragged.code, 0, dragged.err)
  const r = await call.reply
  assert.ok(r.ok, JSON.stringify(r.error))
  assert.deepEqual(Object.keys(r.value), ['x', 'y', 'width', 'height', 'data_url'])
  assert.deepEqual({ x: r.value.x, y: r.value.y, width: r.value.width, height: r.value.height }, area)
  const png = decodePng(r.value.data_url)
  assert.equal(png.width, area.width)
  assert.equal(png.height, area.height)
  for (let y = 0; y < png.height; y++)
    for (let x = 0; x < png.width; x++) {
      const got = png.at(x, y)
      assert.equal(got[3], 255, `alpha at (${x}, ${y})`)
      assert.deepEqual(got.slice(0, 3), expected.at(x, y).slice(0, 3), `pixel (${x}, ${y})`)
    }
})

test('a click on the point overlay answers the point', async () => {
  const call = start('capture_point_with_selection')
  await overlayShown('Velto point selection')
  const clicked = await desktop.run('xdotool', ['mousemove', '640', '400', 'click', '1'])
  assert.equal(clicked.code, 0, clicked.err)
  const r = await call.reply
  assert.ok(r.ok, JSON.stringify(r.error))
  assert.deepEqual(r.value, { x: 640, y: 400 })
})

test('Escape cancels either overlay with its own text', async () => {
  for (const [cmd, title, message] of [
    ['capture_area_with_selection', 'Velto area selection', 'Sélection annulée'],
    ['capture_point_with_selection', 'Velto point selection', 'Selection cancelled'],
  ]) {
    const call = start(cmd)
    await overlayShown(title)
    const r = await escapeUntilSettled(call)
    assert.equal(r.ok, false, cmd)
    assert.equal(r.error.category, 'cancelled', cmd)
    assert.equal(r.error.message, message, cmd)
  }
})
