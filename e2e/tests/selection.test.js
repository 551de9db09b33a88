// The selection commands through the real executable and the page transport, while
// xdotool plays the user on the desktop's own X server: a drag on the area overlay answers
// the rectangle and the screen under it, a click on the point overlay the point, and Escape
// cancels.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { inflateSync } from 'node:zlib'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'

let desktop
let browser

const PREFIX = 'data:image/png;base64,'

// A PNG's width, height and pixels (8-bit RGB or RGBA, not interlaced), as [r, g, b] rows.
function decodePng(url) {
  assert.ok(url.startsWith(PREFIX), `not a PNG data URL: ${url.slice(0, 40)}`)
  const bytes = Buffer.from(url.slice(PREFIX.length), 'base64')
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'PNG signature')
  let offset = 8
  let width, height, colourType
  const data = []
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset)
    const type = bytes.toString('latin1', offset + 4, offset + 8)
    const body = bytes.subarray(offset + 8, offset + 8 + length)
    if (type === 'IHDR') {
      width = body.readUInt32BE(0)
      height = body.readUInt32BE(4)
      assert.equal(body[8], 8, 'bit depth')
      colourType = body[9]
      assert.equal(body[12], 0, 'interlace')
    } else if (type === 'IDAT') {
      data.push(body)
    }
    offset += 12 + length
  }
  const channels = { 2: 3, 6: 4 }[colourType]
  assert.ok(channels, `colour type ${colourType}`)
  const raw = inflateSync(Buffer.concat(data))
  const stride = width * channels
  const pixels = Buffer.alloc(stride * height)
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)]
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1))
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0
      let v = line[i]
      if (filter === 1) v += a
      else if (filter === 2) v += b
      else if (filter === 3) v += (a + b) >> 1
      else if (filter === 4) {
        const p = a + b - c
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c)
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c
      }
      pixels[y * stride + i] = v & 0xff
    }
  }
  const at = (x, y) => {
    const i = y * stride + x * channels
    return channels === 4 ? [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]] : [pixels[i], pixels[i + 1], pixels[i + 2], 255]
  }
  return { width, height, at }
}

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
  await waitFor(
    async () => (await desktop.run('xdotool', ['search', '--onlyvisible', '--name', title])).code === 0,
    { what: `the overlay "${title}"`, timeout: 15000 },
  )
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
    'mousemove', '1250', '760', 'mousedown', '1', 'mousemove', '1175', '705', 'mousemove', '1100', '650', 'mouseup', '1',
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
