// Settings actions in a macro run through the real executable and the page transport,
// against a PulseAudio server of the desktop's own with a null sink: pactl reads the
// volume and the mute switch back independently of the program. The system bus is pointed
// at nothing, so no action can reach the machine's login manager.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { pactl as pactlOn, sinkPercent as sinkPercentOf, startDesktopWithPulseAudio } from '../lib/pulse.js'
import { invoke } from '../lib/page.js'

let desktop
let browser

const pactl = (...args) => pactlOn(desktop, ...args)
const sinkPercent = () => sinkPercentOf(desktop)

async function run(actions) {
  const r = await invoke(browser, 'execute_macro_actions_from_editor', { actions })
  assert.ok(r.ok, `the run failed: ${JSON.stringify(r.error)}`)
  return r.value
}

before(async () => {
  note('before-all hook')
  desktop = new Desktop()
  await startDesktopWithPulseAudio(desktop)
  browser = await desktop.startVelto()
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('a settings action sets and adjusts the volume of the default sink', async () => {
  await pactl('set-sink-volume', '@DEFAULT_SINK@', '80%')
  await run([
    { id: 's1', action_type: 'settings_category', parameters: { category: 'sound', mode: 'set', fixedValue: 35 } },
  ])
  await waitFor(async () => (await sinkPercent()) === 35, { what: 'the sink at 35%' })
  await run([
    { id: 's2', action_type: 'settings_category', parameters: { category: 'sound', mode: 'adjust', adjustValue: 10 } },
  ])
  await waitFor(async () => (await sinkPercent()) === 45, { what: 'the sink at 45%' })
})

test('the mute action reverses the sink mute switch each time', async () => {
  const muted = async () => /yes/.test(await pactl('get-sink-mute', '@DEFAULT_SINK@'))
  assert.equal(await muted(), false)
  const mute = { id: 'm', action_type: 'settings_category', parameters: { category: 'sound', mode: 'mute' } }
  await run([mute])
  await waitFor(muted, { what: 'the sink muted' })
  await run([mute])
  await waitFor(async () => !(await muted()), { what: 'the sink unmuted' })
})

test('a settings action that is not set up fails the run with its text', async () => {
  const r = await invoke(browser, 'execute_macro_actions_from_editor', {
    actions: [{ id: 'x', action_type: 'settings_category', parameters: { mode: 'set' } }],
  })
  assert.equal(r.ok, false)
  assert.match(r.error.message, /System settings action not configured\. .*Available parameters: \["mode"\]/)
})
