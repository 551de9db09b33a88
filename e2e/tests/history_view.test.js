// The History view in the real executable: runs made through the real engine (an editor
// run with its steps and a run stopped by the user) are listed with their status, and the
// details of the editor run show its steps. Skipped while the program does not answer the
// history reads yet.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { actionRow, callOk, storeMacro } from '../lib/macros.js'
import { pageTools, recordEvents, recordedEvents, startReadyVelto } from '../lib/page.js'

let desktop
let browser
const { user } = pageTools(
  () => browser,
  () => desktop,
)

const INNER = '22222222-bbbb-4000-8000-000000000001'
const LONG = '22222222-bbbb-4000-8000-000000000002'
const OUTER = '22222222-bbbb-4000-8000-000000000003'

const call = (cmd, args) => callOk(browser, cmd, args)
const store = (id, name, actions) => storeMacro(browser, id, name, actions)

const text = (selector) =>
  browser.execute(
    (s) => [...document.querySelectorAll(s)].map((el) => el.textContent.replace(/\s+/g, ' ').trim()),
    selector,
  )

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await startReadyVelto(desktop)
  await store(INNER, 'Inner step', [
    actionRow('b1000000-0000-4000-8000-000000000001', INNER, 0, 'wait', { duration: 20 }),
  ])
  await store(OUTER, 'Outer run', [
    actionRow('b3000000-0000-4000-8000-000000000001', OUTER, 0, 'wait', { duration: 20 }),
  ])
  await store(LONG, 'Long wait', [
    actionRow('b2000000-0000-4000-8000-000000000001', LONG, 0, 'wait', { duration: 600000 }),
  ])
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('runs of the real engine appear in the History view, with the steps of an editor run', async () => {
  // An editor run of another macro making two nested calls: two passed steps.
  const actions = [
    { id: 'c1', action_type: 'execute_macro', parameters: { macroId: INNER } },
    { id: 'c2', action_type: 'execute_macro', parameters: { macroId: INNER } },
  ]
  await call('execute_macro_actions_from_editor', { actions, macroId: OUTER, macroName: 'Outer run' })

  // A run stopped by the user.
  await recordEvents(browser)
  const executionId = await call('execute_macro_by_id_async', { macroId: LONG })
  await waitFor(async () => (await recordedEvents(browser)).some(([n]) => n === 'macro-execution-started'), {
    what: 'the long run to start',
  })
  await call('stop_macro_execution', { executionId })
  await waitFor(async () => (await recordedEvents(browser)).some(([n]) => n === 'macro-execution-stopped'), {
    what: 'the long run to stop',
  })

  await browser.execute(() => document.activeElement instanceof HTMLElement && document.activeElement.blur())
  await user().key('ctrl+5')
  await waitFor(async () => (await text('[data-row] [data-macro-name]')).length === 2, {
    what: 'two runs in the History view',
    timeout: 20000,
  })
  const names = await text('[data-row] [data-macro-name]')
  const statuses = await text('[data-row] [data-status]')
  const byName = Object.fromEntries(names.map((name, i) => [name, statuses[i]]))
  assert.deepEqual(byName, { 'Outer run': 'Succès', 'Long wait': 'Arrêtée' })
  assert.deepEqual(await text('[data-row] [data-mode]'), ['Manuel', 'Manuel'])

  const editorRow = names.indexOf('Outer run')
  // The user clicks the run's row on its date, at its left (the row's status cell holds
  // the button that opens the macro in the editor instead).
  await user().click({ selector: '[data-row]', index: editorRow, fx: 0.08 })
  await waitFor(async () => (await text('[data-step]')).length === 2, { what: 'the steps of the editor run' })
  assert.deepEqual(await text('[data-step]'), ['1. Étape réussie', '2. Étape réussie'])
  assert.deepEqual(await text('[data-details] [data-task-name]'), ['Editor run: Outer run'])
  await user().key('Escape')
  await waitFor(async () => (await text('[data-details]')).length === 0, { what: 'the details to close' })
})
