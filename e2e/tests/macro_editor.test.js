// The macro editor in the real executable: a macro built from the catalogue, edited,
// reordered, undone and redone, and found again after a restart; runs from the editor
// with their stop and their failure; every delay sped up.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { note, waitFor } from '../lib/fixture.js'
import { actionRow } from '../lib/macros.js'
import { editorTools } from '../lib/editor.js'
import { macroEditorSuite } from '../lib/macro_suite.js'
import { reloadPage } from '../lib/page.js'

const s = macroEditorSuite()
const { count, texts, click, clickOk, user, goToMacros } = s.tools
const { showLibrary, pickFromCatalogue, hoverRow, delayInGap } = editorTools(s.tools)
const { BASE, store, toastTexts, tabNames, openByName, storedActions, storedTypes, activeMacroId, dragRow } = s

test('a macro built from the catalogue, edited, reordered, undone and redone, and found again after a restart', async () => {
  await goToMacros()
  await showLibrary()
  await clickOk('[data-library-create]')
  await waitFor(() => count('[data-testid="run-button"]'), { what: 'the new tab' })
  const macroId = await activeMacroId()
  assert.ok(macroId)

  // A click from the add-action row, then a key press in the gap before it.
  await pickFromCatalogue('[data-testid="add-action"]', 'mouse-actions', 'left-click')
  await waitFor(async () => (await count('[data-test="action-row"]')) === 1, { what: 'the click row' })
  assert.ok(await hoverRow(0))
  await waitFor(() => count('[data-test="gap-button-top"] [data-test="gap-plus"]'), {
    what: 'the gap button above the row',
  })
  await clickOk('[data-test="gap-button-top"] [data-test="gap-plus"]')
  await waitFor(() => count('[data-test="gap-button-top"] [data-test="gap-action"]'), { what: 'the gap choices' })
  await pickFromCatalogue('[data-test="gap-button-top"] [data-test="gap-action"]', 'simple-keyboard', 'key-category')
  await waitFor(async () => (await count('[data-test="action-row"]')) === 2, { what: 'the key row' })

  // A wait in the gap between them.
  await delayInGap(0, 'bottom')
  await waitFor(
    async () => JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['key_category', 'delay', 'left_click']),
    {
      what: 'the key, the wait and the click saved in that order',
      timeout: 20000,
    },
  )

  // Edit the wait: 1 s 250 ms.
  await clickOk('[data-test="delay-label"]')
  await waitFor(() => count('[data-test="delay-menu"]'), { what: 'the delay editor' })
  for (const [field, value] of [
    ['seconds', '1'],
    ['milliseconds', '250'],
  ])
    await user().fill(`[data-test="delay-${field}"]`, value)
  // A click outside the editor closes it.
  await user().click({ selector: '[data-test="action-row"]', index: 0, fx: 0.9, fy: 0.5, covered: true })
  let storedWait = null
  await waitFor(async () => (storedWait = (await storedActions(macroId))?.[1])?.[1]?.duration === 1250, {
    what: 'the wait of 1250 ms saved',
    timeout: 20000,
    detail: async () =>
      `stored: ${JSON.stringify(storedWait)}; the editor ${(await count('[data-test="delay-menu"]')) ? 'is still open' : 'closed'}`,
  })

  // Drag the click above the key: the wait stays where the click was, after the key.
  await dragRow(1, 0)
  await waitFor(
    async () =>
      (await count('[data-test="delay-choice"]')) > 0 ||
      JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['left_click', 'delay', 'key_category']),
    {
      what: 'the move',
    },
  )
  if (await count('[data-test="delay-choice"]')) await clickOk('[data-choice="keep-before"]')
  await waitFor(
    async () => JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['left_click', 'key_category', 'delay']),
    {
      what: 'the click first, the wait kept where it was',
      timeout: 20000,
    },
  )

  // Undo the move, redo it.
  await clickOk('[data-test="list-undo"]')
  await waitFor(
    async () => JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['key_category', 'delay', 'left_click']),
    {
      what: 'the move undone',
      timeout: 20000,
    },
  )
  await clickOk('[data-test="list-redo"]')
  await waitFor(
    async () => JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['left_click', 'key_category', 'delay']),
    {
      what: 'the move redone',
      timeout: 20000,
    },
  )

  // A second tab, then a restart: both tabs come back in their order, the first active, the values kept.
  const tabsBefore = await tabNames()
  await clickOk('[data-testid="macro-tab"]', { index: 0 })
  const activeBefore = await activeMacroId()
  s.browser = await s.desktop.restartVelto()
  await goToMacros()
  await waitFor(async () => JSON.stringify(await tabNames()) === JSON.stringify(tabsBefore), {
    what: 'the tabs back in order',
    timeout: 20000,
  })
  assert.equal(await activeMacroId(), activeBefore)
  const stored = await storedActions(macroId)
  assert.deepEqual(
    stored.map(([type]) => type),
    ['left_click', 'key_category', 'delay'],
  )
  assert.equal(stored[2][1].duration, 1250)
})

test('runs from the editor: stop turns back into run, a stop ends the run, a failure names its reason', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000031'
  // Clicks on the bare s.desktop, beside the window.
  const corner = { button: 'left', clickType: 'simple', clickPhase: 'complete', x: 1270, y: 790, modifiers: [] }
  const rows = [
    actionRow('aaaaaaaa-0000-4000-8000-0000000000b1', id, 0, 'left_click', { ...corner }),
    // A thousand clicks 200 ms apart: long enough to watch it run and to stop it.
    {
      ...actionRow('aaaaaaaa-0000-4000-8000-0000000000b2', id, 1, 'left_click', {
        ...corner,
        repeatDelayMode: 'fixed',
        repeatDelayMs: 200,
      }),
      repeat_count: 1000,
    },
  ]
  await store(id, 'Long run', { updated: BASE + 3_600_000, actions: rows })
  await goToMacros()
  await reloadPage(s.browser)
  await openByName('Long run')

  const runText = async () => (await texts('[data-testid="run-button"]'))[0]
  assert.equal(await runText(), 'Exécuter')
  await clickOk('[data-testid="run-button"]')
  await waitFor(async () => (await runText()) === 'Arrêter', { what: 'the button to turn into stop' })
  // The first click passes, the repeated one is marked running.
  await waitFor(
    () =>
      s.browser.execute(() => {
        const rows = document.querySelectorAll('[data-test="action-row"]')
        return (
          rows.length === 2 &&
          rows[1].querySelector('.look-running') !== null &&
          rows[0].querySelector('.look-running') === null
        )
      }),
    { what: 'the second row to show it runs', timeout: 20000 },
  )
  // Clicks within a second of the run are ignored; keep clicking until one stops it.
  await waitFor(
    async () => {
      if ((await runText()) === 'Arrêter') await click('[data-testid="run-button"]')
      return (await runText()) === 'Exécuter'
    },
    { what: 'the run to stop', interval: 400, timeout: 20000 },
  )

  // A failing action: the toast says why.
  const failing = 'aaaaaaaa-0000-4000-8000-000000000032'
  await store(failing, 'Failing run', {
    updated: BASE + 7_200_000,
    actions: [
      actionRow('aaaaaaaa-0000-4000-8000-0000000000c1', failing, 0, 'launch_app', {
        applicationPath: '/nonexistent/velto-app',
      }),
    ],
  })
  await reloadPage(s.browser)
  await openByName('Failing run')
  await clickOk('[data-testid="run-button"]')
  await waitFor(async () => (await toastTexts()).length > 0, { what: 'the failure toast', timeout: 20000 })
  // The engine's reason is a missing parameter; the toast words it, not the bare "could not run".
  const shown = await toastTexts()
  note(`failure toast: ${JSON.stringify(shown)}`)
  assert.ok(!shown.includes("Échec de l'exécution de la macro"), `the toast gave no reason: ${shown}`)
})

test('every delay sped up and slowed down, with the toast naming the factor', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000041'
  const rows = [
    actionRow('aaaaaaaa-0000-4000-8000-0000000000d1', id, 0, 'delay', { duration: 100, unit: 'ms' }),
    actionRow('aaaaaaaa-0000-4000-8000-0000000000d2', id, 1, 'left_click', {}),
    actionRow('aaaaaaaa-0000-4000-8000-0000000000d3', id, 2, 'delay', { duration: 1, unit: 's' }),
    actionRow('aaaaaaaa-0000-4000-8000-0000000000d4', id, 3, 'delay', { duration: 2, unit: 'min' }),
  ]
  await store(id, 'Delays', { updated: BASE + 10_800_000, actions: rows })
  // The runs above left the macro overlay shown (it stays after a run unless set to hide)
  // in the screen's top-right corner, over the toolbar's right end, and, the main window
  // not focused and no notification daemon on this desktop, the failure's message box:
  // both are put away first, or the click on More actions lands on the overlay.
  await s.call('hide_macro_overlay')
  const box = (await s.desktop.run('xdotool', ['search', '--onlyvisible', '--name', '^Failing run$'])).out
    .trim()
    .split('\n')
    .filter(Boolean)
  for (const id of box) {
    await s.desktop.run('xdotool', ['windowactivate', '--sync', id])
    await s.desktop.run('xdotool', ['key', '--window', id, 'Return'])
  }
  await reloadPage(s.browser)
  await openByName('Delays')
  const durations = async () =>
    (await storedActions(id)).filter(([type]) => type === 'delay').map(([, p]) => `${p.duration} ${p.unit}`)

  // A duration that is not whole in its unit once divided is stored in whole milliseconds:
  // the engine runs only whole durations.
  for (const [factor, expected, toast] of [
    ['x2', ['50 ms', '500 ms', '1 min'], 'Tous les délais ont été accélérés de x2'],
    ['/2', ['100 ms', '1000 ms', '2 min'], 'Tous les délais ont été ralentis de 2x'],
    ['x1.5', ['67 ms', '667 ms', '80000 ms'], 'Tous les délais ont été accélérés de x1.5'],
  ]) {
    await clickOk('[data-testid="more-actions"]')
    await waitFor(() => count('[data-testid="modify-delays"]'), { what: 'the More actions menu' })
    await clickOk('[data-testid="modify-delays"]')
    await waitFor(() => count(`[data-factor="${factor}"]`), { what: `the ${factor} button` })
    await clickOk(`[data-factor="${factor}"]`)
    await waitFor(async () => (await toastTexts()).includes(toast), { what: `the toast of ${factor}` })
    await waitFor(async () => JSON.stringify(await durations()) === JSON.stringify(expected), {
      what: `the delays after ${factor}`,
      timeout: 20000,
    })
  }
})
