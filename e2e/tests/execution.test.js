// Macro runs through the real executable and the page transport: a stored macro of waits
// and a nested call run by id, an editor run with its history steps, and a stop that
// reaches a run in the middle of a long wait. The database is read with the sqlite3 tool.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { actionRow, callOk, storeMacro } from '../lib/macros.js'
import { invoke, recordEvents, recordedEvents } from '../lib/page.js'

let desktop
let browser

const INNER = '11111111-aaaa-4000-8000-000000000001'
const OUTER = '11111111-aaaa-4000-8000-000000000002'
const LONG = '11111111-aaaa-4000-8000-000000000003'

const call = (cmd, args) => callOk(browser, cmd, args)
const store = (id, name, actions) => storeMacro(browser, id, name, actions)

// Rows of the program's database, as JSON objects.
function query(sql) {
  const out = execFileSync('sqlite3', ['-json', '-readonly', join(desktop.dataDir, 'velto.db'), sql], {
    encoding: 'utf8',
  })
  return out.trim() === '' ? [] : JSON.parse(out)
}

// The events of the runs: the page sees them too and answers some with its overlay's own.
async function runEvents() {
  return (await recordedEvents(browser)).filter(([name]) => !name.startsWith('macro-overlay'))
}

async function eventsUntil(predicate, what) {
  return waitFor(
    async () => {
      const events = await runEvents()
      return predicate(events) ? events : null
    },
    { what, timeout: 20000 },
  )
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  await store(INNER, 'Inner', [actionRow('a1000000-0000-4000-8000-000000000001', INNER, 0, 'wait', { duration: 50 })])
  await store(OUTER, 'Outer', [
    actionRow('a2000000-0000-4000-8000-000000000001', OUTER, 0, 'delay', { duration: 50 }),
    actionRow('a2000000-0000-4000-8000-000000000002', OUTER, 1, 'execute_macro', { macroId: INNER }),
    actionRow('a2000000-0000-4000-8000-000000000003', OUTER, 2, 'wait', { duration: 50 }),
  ])
  await store(LONG, 'Long wait', [
    actionRow('a3000000-0000-4000-8000-000000000001', LONG, 0, 'wait', { duration: 600000 }),
  ])
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('a stored macro with a nested call runs by id: events in order, one history row', async () => {
  await recordEvents(browser)
  const executionId = await call('execute_macro_by_id_async', { macroId: OUTER })
  assert.match(executionId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
  const events = await eventsUntil((es) => es.some(([n]) => n === 'macro-execution-completed'), 'the run to complete')
  const names = events.map(([n]) => n)
  assert.deepEqual(names, [
    'macro-execution-started',
    'action-execution-start',
    'action-execution-end',
    'macro-executed',
    'macro-execution-completed',
  ])
  const [, started] = events[0]
  assert.deepEqual(Object.keys(started), ['executionId', 'macroId', 'macroName', 'totalActions', 'startedAt'])
  assert.equal(started.executionId, executionId)
  assert.equal(started.macroId, OUTER)
  assert.equal(started.macroName, 'Outer')
  assert.equal(started.totalActions, 3)
  // The nested call is the run's only action that takes a position: waits take none.
  assert.deepEqual(events[1][1], { actionId: 'a2000000-0000-4000-8000-000000000002', actionIndex: 0 })
  assert.equal(events[3][1], 'Outer')
  assert.deepEqual(events[4][1], { executionId, macroId: OUTER, macroName: 'Outer' })
  assert.deepEqual(await call('list_active_executions'), [])

  const rows = query(`SELECT * FROM execution_history WHERE task_id = 'shortcut_${OUTER}'`)
  assert.equal(rows.length, 1)
  assert.equal(rows[0].task_name, 'Shortcut: Outer')
  assert.equal(rows[0].macro_file_path, `macro_id:${OUTER}`)
  assert.equal(rows[0].success, 1)
  assert.equal(rows[0].error_message, null)
})

test('an editor run with a macro id and name writes its history row and one step per action', async () => {
  await recordEvents(browser)
  const actions = [
    { id: 'e1', action_type: 'wait', parameters: { duration: 10 } },
    { id: 'e2', action_type: 'execute_macro', parameters: { macroId: INNER } },
    { id: 'e3', action_type: 'execute_macro', parameters: { macroId: OUTER } },
  ]
  // The third action calls the macro being edited from inside itself, which the seeded
  // call stack refuses.
  const r = await invoke(browser, 'execute_macro_actions_from_editor', { actions, macroId: OUTER, macroName: 'Outer' })
  assert.equal(r.ok, false)
  assert.equal(r.error.category, 'invalid_parameters')
  assert.match(r.error.message, new RegExp(`Recursive macro call blocked: ${OUTER} -> ${OUTER}`))
  const events = await runEvents()
  const names = events.map(([n]) => n)
  assert.equal(names[0], 'macro-execution-started')
  assert.equal(names.at(-1), 'macro-execution-failed')
  const ends = ['macro-execution-completed', 'macro-execution-failed', 'macro-execution-stopped']
  assert.equal(names.filter((n) => ends.includes(n)).length, 1)
  assert.ok(names.includes('macro-execution-node-failed'))
  const failed = events.at(-1)[1]
  assert.deepEqual(Object.keys(failed), ['executionId', 'macroId', 'macroName', 'error'])

  const rows = query(`SELECT * FROM execution_history WHERE task_id = 'editor_${OUTER}'`)
  assert.equal(rows.length, 1)
  assert.equal(rows[0].task_name, 'Editor run: Outer')
  assert.equal(rows[0].success, 0)
  assert.equal(rows[0].failed_action_id, 'e3')
  assert.equal(rows[0].failed_action_index, null)
  assert.equal(rows[0].error_category, 'invalid_parameters')
  const steps = query(
    `SELECT step_index, node_id, status FROM execution_steps WHERE execution_id = ${rows[0].id} ORDER BY step_index`,
  )
  assert.deepEqual(steps, [
    { step_index: 0, node_id: 'e2', status: 'passed' },
    { step_index: 1, node_id: 'e3', status: 'failed' },
  ])
})

test('a stop reaches a run in the middle of a long wait', async () => {
  await recordEvents(browser)
  const executionId = await call('execute_macro_by_id_async', { macroId: LONG })
  await eventsUntil((es) => es.some(([n]) => n === 'macro-execution-started'), 'the run to start')
  const active = await call('list_active_executions')
  assert.deepEqual(active, [{ executionId, macroId: LONG, macroName: 'Long wait' }])
  assert.equal(await call('stop_macro_execution', { executionId }), null)
  const events = await eventsUntil((es) => es.some(([n]) => n === 'macro-execution-stopped'), 'the run to stop')
  assert.deepEqual(
    events.map(([n]) => n),
    ['macro-execution-started', 'macro-execution-stopped'],
  )
  assert.deepEqual(events[1][1], { executionId, macroId: LONG, macroName: 'Long wait' })
  assert.deepEqual(await call('list_active_executions'), [])
  const rows = query(
    `SELECT success, error_message, error_category FROM execution_history WHERE task_id = 'shortcut_${LONG}'`,
  )
  assert.deepEqual(rows, [{ success: 0, error_message: 'Execution stopped by user', error_category: 'cancelled' }])
  // The run is over: its id is no longer known.
  assert.deepEqual(await invoke(browser, 'stop_macro_execution', { executionId }), {
    ok: false,
    error: 'Execution not found',
  })
})
