// The image click through the real executable: OpenCV and the matching module are not in
// the process until its first search, which finds another program's picture on the screen
// and clicks its centre; once that picture is gone, nothing is clicked.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { pointerOf } from '../lib/x11.js'
import { callOk } from '../lib/macros.js'
import { showSampleWindow } from '../lib/sample_window.js'

let desktop
let browser

const call = (cmd, args) => callOk(browser, cmd, args)

const pointer = () => pointerOf(desktop)

// The files the program's process has mapped.
function mapped() {
  return readFileSync(`/proc/${desktop.velto.pid}/maps`, 'utf8')
}

const click = (template) =>
  call('execute_image_recognition_click', {
    parameters: {
      template_image_data: template,
      confidence_threshold: 0.8,
      match_method: 'TM_CCOEFF_NORMED',
      recognition_mode: 'auto',
      image_source: 'screen',
      x: 0,
      y: 0,
    },
  })

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('the first search loads the matching module and clicks the picture; a picture gone is not clicked', async () => {
  assert.doesNotMatch(mapped(), /libopencv_|libvelto_matching/)

  const { sample, origin } = await showSampleWindow(desktop)
  const area = { x: origin.x + 20, y: origin.y + 15, width: 120, height: 50 }
  const shot = await call('capture_screen_area', {
    parameters: { capture_type: 'area', x: area.x, y: area.y, width: area.width, height: area.height },
  })
  assert.equal((await desktop.run('xdotool', ['mousemove', '700', '100'])).code, 0)

  const found = await click(shot.data_url)
  const centre = { x: area.x + area.width / 2, y: area.y + area.height / 2 }
  assert.match(found.message, new RegExp(`^Image found and clicked at \\(${centre.x}, ${centre.y}\\)`))
  assert.deepEqual(await pointer(), centre)
  const maps = mapped()
  assert.match(maps, /matching-module\/libvelto_matching\.so/)
  assert.match(maps, /libopencv_core/)

  sample.kill()
  await waitFor(async () => (await desktop.run('xdotool', ['search', '--name', 'Velto capture sample'])).code !== 0, {
    what: 'the sample window gone',
  })
  assert.equal((await desktop.run('xdotool', ['mousemove', '700', '100'])).code, 0)
  const absent = await click(shot.data_url)
  assert.equal(absent.message, 'Image not found')
  assert.deepEqual(await pointer(), { x: 700, y: 100 })
})
