// The mouse commands through the real executable and the page transport, against the
// desktop's own X server: xdotool moves the pointer and reads it back independently of
// the program.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { pointerOf } from '../lib/x11.js'
import { invoke } from '../lib/page.js'
import { callOk } from '../lib/macros.js'

let desktop
let browser

const call = (cmd, args) => callOk(browser, cmd, args)

const pointer = () => pointerOf(desktop)

async function pointerAt(x, y) {
  return waitFor(
    async () => {
      const p = await pointer()
      return p.x === x && p.y === y ? p : null
    },
    { what: `the pointer at (${x}, ${y})`, timeout: 10000 },
  )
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

test('get_current_mouse_position reads the pointer of the desktop', async () => {
  const moved = await desktop.run('xdotool', ['mousemove', '321', '123'])
  assert.equal(moved.code, 0, moved.err)
  await pointerAt(321, 123)
  assert.deepEqual(await call('get_current_mouse_position', {}), { x: 321, y: 123 })
})

test('move_mouse_to and the clicks put the pointer where they say', async () => {
  const r = await call('move_mouse_to', { x: 40, y: 50 })
  assert.equal(r.success, true)
  assert.equal(r.message, 'Linux mouse movement to (40, 50) successful')
  assert.equal(r.action, 'MouseMovement')
  assert.deepEqual(r.metadata, { Mouse: { x: 40, y: 50, button: 'Left' } })
  await pointerAt(40, 50)

  for (const [cmd, message, button] of [
    ['left_click', 'Linux left click at (600, 300) successful', 'Left'],
    ['click_at_position', 'Linux left click at (600, 300) successful', 'Left'],
    ['right_click', 'Linux right click at (600, 300) successful', 'Right'],
    ['middle_click', 'Linux middle click at (600, 300) successful', 'Middle'],
  ]) {
    await call('move_mouse_to', { x: 1, y: 1 })
    const clicked = await call(cmd, { x: 600, y: 300 })
    assert.equal(clicked.message, message, cmd)
    assert.deepEqual(clicked.metadata, { Mouse: { x: 600, y: 300, button } }, cmd)
    await pointerAt(600, 300)
    // Escape whatever menu a right or middle click may have opened on the desktop.
    await desktop.run('xdotool', ['key', 'Escape'])
  }
})

test('the record commands move relatively and click with their options', async () => {
  await call('move_mouse_to', { x: 100, y: 100 })
  const moved = await call('execute_mouse_movement', {
    parameters: {
      movement_type: 'relative',
      animation: 'smooth',
      duration: 50,
      x: 10,
      y: 5,
      enable_random_offset: false,
      random_offset_min_x: 0,
      random_offset_max_x: 0,
      random_offset_min_y: 0,
      random_offset_max_y: 0,
      repeat_count: 3,
    },
  })
  assert.equal(moved.message, 'Linux relative smooth movement to (130, 115) successful')
  await pointerAt(130, 115)

  const clicked = await call('execute_mouse_click', {
    parameters: [
      'left',
      'complete',
      'double',
      'relative',
      'fixed',
      10,
      null,
      null,
      5,
      5,
      false,
      0,
      0,
      0,
      0,
      ['ctrl'],
      1,
    ],
  })
  assert.equal(clicked.message, 'Linux left double click at (135, 120) successful')
  await pointerAt(135, 120)
})

test('bad input reaches the page as an error and moves nothing', async () => {
  await call('move_mouse_to', { x: 77, y: 88 })
  const missing = await invoke(browser, 'left_click', { y: 5 })
  assert.equal(missing.ok, false)
  assert.match(JSON.stringify(missing.error), /invalid args `x` for command `left_click`/)

  const record = await invoke(browser, 'execute_mouse_movement', { parameters: { movement_type: 'absolute' } })
  assert.equal(record.ok, false)
  assert.match(JSON.stringify(record.error), /missing field `animation`/)

  const wrong = await invoke(browser, 'move_mouse_to', { x: 'ten', y: 5 })
  assert.equal(wrong.ok, false)
  assert.deepEqual(await pointer(), { x: 77, y: 88 })
})
