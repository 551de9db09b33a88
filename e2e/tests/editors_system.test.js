// The system and application editors in the real executable: a macro is opened in the
// list editor, its row's editor is changed the way a user does, the list saves it, and
// the stored parameters run through the engine. The volume runs against a PulseAudio
// server of the desktop's own with a null sink (pactl reads it back independently of
// the program); the launch starts a script of the test's own folder that leaves a mark.
// The system bus is pointed at nothing, so no action can reach the login manager.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { pactl as pactlOn, sinkPercent as sinkPercentOf, startDesktopWithPulseAudio } from '../lib/pulse.js'
import { actionRow, storeMacro } from '../lib/macros.js'
import { invoke, pageTools, skipOnboarding } from '../lib/page.js'

let desktop
let browser
const { count, clickOk, user, goToMacros } = pageTools(
  () => browser,
  () => desktop,
)

// Types a whole value over what a field holds, then leaves the field with Tab.
const typeInto = async (selector, value) => {
  if (!(await count(selector))) return false
  await user().fill(selector, value)
  await user().key('Tab')
  return true
}

const pactl = (...args) => pactlOn(desktop, ...args)
const sinkPercent = () => sinkPercentOf(desktop)

// The stored parameters of a macro's only action.
async function storedParameters(macroId) {
  const r = await invoke(browser, 'get_macro_with_actions', { macroId })
  if (!r.ok || r.value.actions.length !== 1) return null
  return JSON.parse(r.value.actions[0].parameters)
}

// Opens a stored macro from the library and expands its one row.
async function openRowEditor(macroId, editorSelector) {
  // The shortcut is sent again while the page is not there yet: right after a reload
  // the page may not be listening for it.
  await goToMacros()
  await clickOk('[data-testid="library-tab"]')
  await clickOk('[data-testid="library-macros"]')
  await waitFor(() => count(`[data-macro="${macroId}"]`), { what: `the macro ${macroId} in the library` })
  await clickOk(`[data-macro="${macroId}"]`)
  await waitFor(async () => (await count('[data-test="action-row"]')) === 1, {
    what: 'the macro row in the list editor',
  })
  await clickOk('[data-test="row-expand"]')
  await waitFor(() => count(editorSelector), { what: `the editor ${editorSelector}` })
}

async function runStored(macroId) {
  const r = await invoke(browser, 'execute_macro_by_id', { macroId })
  assert.ok(r.ok, `the run failed: ${JSON.stringify(r.error)}`)
}

before(async () => {
  note('before-all hook')
  desktop = new Desktop()
  await startDesktopWithPulseAudio(desktop)
  browser = await desktop.startVelto()
  await skipOnboarding(browser)
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('the volume editor stores the level a user sets and the run sets the sink to it', async () => {
  const macroId = 'volume-macro'
  await storeMacro(browser, macroId, 'Volume', [
    actionRow('v1', macroId, 0, 'settings_category', {
      category: 'sound',
      mode: 'set',
      adjustValue: 0,
      fixedValue: 50,
    }),
  ])
  await openRowEditor(macroId, '.system-settings-editor input.fixed-value')

  // The level is a slider: the user takes it (a click sets it where it is pressed), brings
  // it to its start with Home, then up by steps of 2 with the right arrow.
  await clickOk('.system-settings-editor input.fixed-value')
  const lowest = Number(
    await browser.execute(() => document.querySelector('.system-settings-editor input.fixed-value').min),
  )
  await user().key('Home')
  await user().key(...Array((36 - lowest) / 2).fill('Right'))
  await waitFor(async () => (await storedParameters(macroId))?.fixedValue === 36, {
    what: 'the level 36 saved',
    timeout: 20000,
  })
  await pactl('set-sink-volume', '@DEFAULT_SINK@', '80%')
  await runStored(macroId)
  await waitFor(async () => (await sinkPercent()) === 36, { what: 'the sink at 36%' })

  // An adjustment of a typed 37 is kept to the even 38 and raises the sink by that much.
  await clickOk('.system-settings-editor .option-card[data-value="adjust"]')
  await waitFor(() => count('.system-settings-editor input.adjust-value'), { what: 'the adjustment field' })
  assert.ok(await typeInto('.system-settings-editor input.adjust-value', '37'))
  await waitFor(
    async () => {
      const p = await storedParameters(macroId)
      return p?.mode === 'adjust' && p.adjustValue === 38
    },
    { what: 'the adjustment 38 saved', timeout: 20000 },
  )
  await runStored(macroId)
  await waitFor(async () => (await sinkPercent()) === 74, { what: 'the sink at 74%' })

  // A typed -101 is kept within the bounds.
  assert.ok(await typeInto('.system-settings-editor input.adjust-value', '-101'))
  await waitFor(async () => (await storedParameters(macroId))?.adjustValue === -100, {
    what: 'the adjustment -100 saved',
    timeout: 20000,
  })
  const description = await browser.execute(() => document.querySelector('[data-test="action-row"]')?.textContent ?? '')
  assert.match(description, /Son - Ajuster -100%/)
})

test('the launch editor stores a typed executable and the run starts it', async () => {
  const macroId = 'launch-macro'
  const mark = join(desktop.root, 'launched.txt')
  const script = join(desktop.root, 'leave-mark.sh')
  writeFileSync(script, `#!/bin/sh\necho started > '${mark}'\n`, { mode: 0o755 })
  await storeMacro(browser, macroId, 'Launch', [
    actionRow('l1', macroId, 0, 'launch_app', { selectionMode: 'browse', runAsAdmin: false }),
  ])
  await openRowEditor(macroId, '.application-launch-editor .path-field')

  assert.ok(await typeInto('.application-launch-editor .path-field', script))
  await waitFor(async () => (await storedParameters(macroId))?.applicationPath === script, {
    what: 'the path saved',
    timeout: 20000,
  })
  // The field shows the file's name, the stored path stays whole.
  const shown = await browser.execute(() => document.querySelector('.application-launch-editor .path-field').value)
  assert.equal(shown, 'leave-mark.sh')
  assert.deepEqual(await storedParameters(macroId), {
    selectionMode: 'browse',
    runAsAdmin: false,
    applicationPath: script,
  })

  await runStored(macroId)
  await waitFor(() => existsSync(mark) && readFileSync(mark, 'utf8').trim() === 'started', {
    what: 'the script to leave its mark',
  })
})

test('the key-held condition stores key names for a captured combination', async () => {
  const macroId = 'held-key-macro'
  await storeMacro(browser, macroId, 'Held key', [actionRow('k1', macroId, 0, 'compare_key_pressed', {})])
  await openRowEditor(macroId, '.compare-key-pressed-editor .capture-combination')

  // Real key presses from outside the program (WebDriver's Meta reaches the page as Alt).
  for (const [keys, stored] of [
    ['ctrl+shift+a', 'ctrl+shift+a'],
    ['ctrl+alt+x', 'ctrl+alt+x'],
  ]) {
    await clickOk('.compare-key-pressed-editor .capture-combination')
    await waitFor(() => count('.confirm-button'), { what: 'the key capture dialog' })
    await user().key(keys)
    await waitFor(() => browser.execute(() => document.querySelector('.confirm-button')?.disabled === false), {
      what: `the capture of ${keys}`,
    })
    await clickOk('.confirm-button')
    let last
    await waitFor(async () => (last = await storedParameters(macroId))?.combination === stored, {
      what: `"${stored}" saved`,
      timeout: 20000,
      detail: () => `stored: ${JSON.stringify(last)}`,
    })
    assert.equal(await count('.confirm-button'), 0, 'the dialog closes once the combination is stored')
  }
})
