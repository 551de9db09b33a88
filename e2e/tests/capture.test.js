// capture_screen_area through the real executable and the page transport: the PNG in the
// data URL has the size asked for, and an area holds the same pixels as that part of a
// whole-screen shot of the same still desktop.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'
import { decodePng } from '../lib/png.js'

let desktop
let browser

async function capture(parameters) {
  const r = await invoke(browser, 'capture_screen_area', { parameters })
  assert.ok(r.ok, `capture_screen_area failed: ${JSON.stringify(r.error)}`)
  return r.value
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

test('a full capture is the whole screen as an opaque PNG', async () => {
  const before = Date.now()
  const r = await capture({ capture_type: 'full', x: 100 })
  assert.deepEqual(Object.keys(r), ['x', 'y', 'width', 'height', 'data_url', 'timestamp'])
  assert.deepEqual([r.x, r.y, r.width, r.height], [100, 0, 1280, 800])
  assert.ok(r.timestamp >= before && r.timestamp <= Date.now() + 1000, `timestamp ${r.timestamp}`)
  const png = decodePng(r.data_url)
  assert.deepEqual([png.width, png.height], [1280, 800])
  for (const [x, y] of [
    [0, 0],
    [640, 400],
    [1279, 799],
  ])
    assert.equal(png.at(x, y)[3], 255)
})

test('an area holds the pixels of that part of the screen, cut at the edge', async () => {
  // The page is still: a full shot and the area shots show the same desktop.
  const full = decodePng((await capture({ capture_type: 'full' })).data_url)
  for (const area of [
    { x: 10, y: 20, width: 300, height: 40, png: [300, 40] },
    { x: 1230, y: 700, width: 100, height: 200, png: [50, 100] },
    { x: 500, y: 5, width: -1, height: 3, png: [780, 3] },
  ]) {
    const r = await capture({ capture_type: 'area', x: area.x, y: area.y, width: area.width, height: area.height })
    assert.deepEqual([r.x, r.y, r.width, r.height], [area.x, area.y, area.width, area.height])
    const png = decodePng(r.data_url)
    assert.deepEqual([png.width, png.height], area.png)
    for (let y = 0; y < png.height; y += 7)
      for (let x = 0; x < png.width; x += 13)
        assert.deepEqual(png.at(x, y), full.at(area.x + x, area.y + y), `pixel (${x}, ${y}) of ${JSON.stringify(area)}`)
  }
  // Given as the five-value array too.
  const listed = decodePng((await capture(['area', 0, 0, 8, 9])).data_url)
  assert.deepEqual([listed.width, listed.height], [8, 9])
})

test('bad requests answer their errors', async () => {
  const missing = await invoke(browser, 'capture_screen_area', { parameters: { x: 1 } })
  assert.equal(missing.ok, false)
  assert.equal(
    missing.error,
    'invalid args `parameters` for command `capture_screen_area`: missing field `capture_type`',
  )

  const empty = await invoke(browser, 'capture_screen_area', {
    parameters: { capture_type: 'area', x: -1, y: 0, width: 10, height: 10 },
  })
  assert.equal(empty.ok, false)
  assert.match(JSON.stringify(empty.error), /Failed to encode cropped image: the image is empty \(0×10\)/)
  assert.ok('System' in empty.error, JSON.stringify(empty.error))
})
