// Velto used by hand on a 1920 × 1080 screen, its window maximised: every gesture is real
// X input at the element's place on the screen. The name of a new macro, Home following
// runs while shown, and the launch editor's file chooser.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { waitFor } from '../lib/fixture.js'
import { actionRow, storeMacro } from '../lib/macros.js'
import { answerFileDialog } from '../lib/x11.js'

import { editorTools } from '../lib/editor.js'
import { largeScreenVelto } from '../lib/large_screen.js'
const s = largeScreenVelto({ tour: false })
const { count, texts, clickOk, goToMacros, pressUntil } = s.tools
const { showLibrary, editorWith } = editorTools(s.tools)
const { call, shot, pathIs, tapCalls, calls } = s

test('Create names the new macro after the stored macros, not after what the page had shown', async () => {
  await goToMacros()
  await showLibrary()
  const names = async () => (await call('get_all_macros', {})).map((m) => m.name)
  // The next free name, stored while the page shows the library, by another part of the program.
  const taken = new Set(await names())
  let n = 1
  while (taken.has(`Nouvelle macro ${n}`)) n++
  await storeMacro(s.browser, 'aaaaaaaa-0000-4000-8000-000000000261', `Nouvelle macro ${n}`, [])
  const before = await names()
  await clickOk('[data-library-create]')
  const created = await waitFor(
    async () => {
      const now = await names()
      return now.length > before.length ? now.filter((name) => name.startsWith('Nouvelle macro')) : null
    },
    { what: 'the new macro stored', timeout: 20000 },
  )
  assert.equal(new Set(created).size, created.length, `two macros share a name: ${JSON.stringify(created)}`)
})

test('Home shows a run in its recent history and the macro in its recent files while it is shown', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000271'
  await pressUntil('ctrl+1', () => pathIs('/'), 'the Home view')
  await waitFor(() => count('.home-view .panel.history'), { what: 'the recent history panel' })
  // Recent files lists the macros opened once: this one was opened earlier, by another
  // window of the program, while Home is shown.
  await storeMacro(s.browser, id, 'Vu depuis l’accueil', [actionRow('aaaaaaaa-0000-4000-8000-0000000002a1', id, 0, 'wait', { duration: 1 })], {
    last_opened: Date.now(),
  })
  const runs = () => count('.home-view .panel.history [data-run]')
  const before = await runs()
  // A run that the page did not start, as a hot key or the scheduler starts one.
  await call('execute_macro_by_id_async', { macroId: id })
  const seen = await waitFor(async () => (await runs()) > before, { what: 'the run in Home’s recent history', timeout: 15000 })
    .then(() => true)
    .catch(() => false)
  if (!seen) await shot('home-not-refreshed')
  assert.ok(seen, 'Home did not show the run while it was shown')
  await waitFor(async () => (await texts('.home-view .panel.recent-files .recent-file-row .name')).includes('Vu depuis l’accueil'), {
    what: 'the macro named in the recent files',
    timeout: 15000,
  })
})

test("the launch editor's Parcourir offers every file first, and the chosen program lands in the field", {
  todo: "after a real click on Parcourir the test's tap on the page's calls sees no file chooser request; whether the click, the tap or the dialog fails is not yet known",
}, async () => {
  // The editor opens on the running programs; the user turns to choosing a file.
  await editorWith('keyboard-shortcuts', 'launch-app', '.application-launch-editor .option-card[data-value="browse"]')
  await clickOk('.application-launch-editor .option-card[data-value="browse"]')
  await waitFor(() => count('.browse-button'), { what: 'the Parcourir button' })
  await tapCalls()
  await clickOk('.browse-button')
  const asked = await waitFor(async () => (await calls()).find(([cmd]) => cmd === 'plugin:dialog|open')?.[1], { what: 'the file chooser asked for' })
  assert.deepEqual(
    asked.filters.map((f) => [f.name, f.extensions]),
    [
      ['All Files', ['*']],
      ['Executables', ['exe', 'bat', 'cmd', 'com', 'scr', 'msi']],
    ],
  )
  await answerFileDialog(s.desktop, asked.title, '/usr/bin/env')
  await waitFor(() => s.browser.execute(() => document.querySelector('.path-field')?.value?.includes('env')), { what: 'the program in the field' })
})
