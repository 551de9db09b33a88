// Scheduled tasks, the run history with its steps, and the statistics through the real
// page transport.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'

let desktop
let browser

const STAMP = 1700000000000
const MACRO = '22222222-bbbb-4000-8000-000000000001'
const INNER = '22222222-bbbb-4000-8000-000000000002'

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

// The Home view's scheduler runs while these tests do: when its list is loaded while the
// task below exists, it keeps the task after the test deletes it behind its back, and an
// active task whose daily series began in the past is due at once, so its run would land in
// the history and the statistics of the next test. Starting in a year still ahead keeps the
// task from ever being due.
const START_DATE = '2099-03-29'

function task(id, overrides = {}) {
  return {
    id,
    name: 'Morning run',
    macro_file_path: MACRO,
    macro_name: 'Tiny',
    is_active: false,
    task_type: 'absolute',
    abs_time: '10:30',
    abs_start_date: START_DATE,
    abs_repeat: true,
    abs_repeat_value: 1,
    abs_repeat_unit: 'days',
    abs_repeat_interval: 86400,
    abs_repeat_count: null,
    abs_current_repetition: null,
    rel_delay: null,
    rel_repeat: null,
    rel_repeat_interval: null,
    rel_repeat_count: null,
    rel_current_repetition: null,
    last_execution: null,
    next_execution: null,
    execution_count: 0,
    failed_executions: null,
    created_at: STAMP,
    updated_at: STAMP,
    ...overrides,
  }
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  for (const [id, name, action] of [
    [MACRO, 'Tiny', 'c1'],
    [INNER, 'Inner', 'c2'],
  ]) {
    await call('save_macro_with_actions', {
      macroData: {
        id,
        name,
        created_at: STAMP,
        updated_at: STAMP,
        last_opened: null,
        is_favorite: false,
        is_enabled: true,
        folder_id: null,
        version: 1,
        tags: '[]',
        execution_count: 0,
        icon_name: 'KivoIcon',
        icon_color: 'blue',
        shortcut: null,
        execution_mode: 'debounce',
        actions_count: 1,
        graph_json: null,
      },
      actions: [
        {
          id: `${action}000000-0000-4000-8000-000000000001`,
          macro_id: id,
          action_type: 'wait',
          category: null,
          parameters: '{"duration":10}',
          description: null,
          repeat_count: null,
          position: 0,
          position_x: null,
          position_y: null,
          is_enabled: true,
          created_at: STAMP,
          updated_at: STAMP,
        },
      ],
    })
  }
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('a task is created, listed, updated and deleted; bad records are refused whole', async () => {
  const id = 'a3a3a3a3-0000-4000-8000-000000000001'
  assert.equal(await call('create_scheduled_task', { task: task(id) }), id)
  const listed = await call('get_all_scheduled_tasks')
  assert.deepEqual(listed, [task(id)])
  assert.deepEqual(Object.keys(listed[0]), Object.keys(task(id)))

  // The update keeps created_at whatever the record says.
  await call('update_scheduled_task', { task: task(id, { is_active: true, created_at: 5, updated_at: STAMP + 1 }) })
  assert.deepEqual(await call('get_all_scheduled_tasks'), [task(id, { is_active: true, updated_at: STAMP + 1 })])

  const weeks = await invoke(browser, 'create_scheduled_task', { task: task('b', { abs_repeat_unit: 'weeks' }) })
  assert.equal(weeks.ok, false)
  assert.equal(
    weeks.error.message,
    "CHECK constraint failed: abs_repeat_unit IN ('seconds', 'minutes', 'hours', 'days')",
  )
  const flag = await invoke(browser, 'create_scheduled_task', { task: task('c', { is_active: 1 }) })
  assert.deepEqual(flag, {
    ok: false,
    error: 'invalid args `task` for command `create_scheduled_task`: invalid type: integer `1`, expected a boolean',
  })
  const short = await invoke(browser, 'create_scheduled_task', { task: Object.values(task('d')).slice(0, 24) })
  assert.equal(short.ok, false)
  assert.match(short.error, /invalid length 24, expected struct ScheduledTask with 25 elements/)
  assert.equal((await call('get_all_scheduled_tasks')).length, 1)

  assert.equal(await call('delete_scheduled_task', { taskId: id }), null)
  assert.equal(await call('delete_scheduled_task', { taskId: id }), null)
  assert.equal(await call('update_scheduled_task', { task: task(id) }), null)
  assert.deepEqual(await call('get_all_scheduled_tasks'), [])
})

test('a saved run and an editor run with steps read back, and the statistics count them', async () => {
  const now = Date.now()
  const saved = await call('save_execution_history', {
    taskId: 'a3a3a3a3-0000-4000-8000-000000000002',
    taskName: 'Morning run',
    macroFilePath: MACRO,
    macroName: 'Tiny',
    timestamp: now,
    success: false,
    executionCount: 1,
    errorMessage: 'Window not found',
    failedActionId: null,
    failedActionIndex: null,
    errorCategory: null,
    successfulActionCount: null,
  })
  assert.equal(typeof saved, 'number')

  await call('execute_macro_actions_from_editor', {
    actions: [
      { id: 'e1', action_type: 'execute_macro', parameters: { macroId: INNER } },
      { id: 'e2', action_type: 'execute_macro', parameters: { macroId: INNER } },
    ],
    macroId: MACRO,
    macroName: 'Tiny',
  })
  const editorRuns = await call('get_macro_execution_history', { macroId: MACRO, limit: null })
  assert.equal(editorRuns.length, 1)
  const run = editorRuns[0]
  assert.equal(run.task_id, `editor_${MACRO}`)
  assert.equal(run.success, true)
  assert.equal(Object.keys(run).length, 13)
  const steps = await call('get_execution_steps', { executionId: run.id })
  assert.deepEqual(
    steps.map((s) => [s.execution_id, s.step_index, s.node_id, s.status]),
    [
      [run.id, 0, 'e1', 'passed'],
      [run.id, 1, 'e2', 'passed'],
    ],
  )
  assert.deepEqual(Object.keys(steps[0]), [
    'id',
    'execution_id',
    'step_index',
    'node_id',
    'edge_id',
    'status',
    'error_message',
    'timestamp',
  ])
  const durations = await call('get_execution_durations', { executionIds: [run.id, saved] })
  assert.deepEqual(Object.keys(durations), [String(run.id)])
  assert.ok(durations[run.id] >= 0)

  const history = await call('get_execution_history')
  assert.deepEqual(history.map((r) => r.id).sort(), [saved, run.id].sort())
  const failures = await call('get_filtered_execution_history', {
    days: 1,
    successFilter: false,
    macroNameFilter: 'tin',
    limit: null,
    offset: null,
  })
  assert.deepEqual(
    failures.map((r) => r.id),
    [saved],
  )

  const stats = await call('get_execution_stats', { days: 7 })
  assert.deepEqual(stats, {
    total_executions: 2,
    successful_executions: 1,
    failed_executions: 1,
    success_rate: 50,
    most_used_macro: 'Tiny',
    last_execution: Math.max(now, run.timestamp),
  })
  const trends = await call('get_execution_trends', { days: 7 })
  assert.equal(
    trends.reduce((n, d) => n + d.total_executions, 0),
    2,
  )
  assert.deepEqual(await call('get_macro_usage_stats', { limit: 5 }), [
    { macro_name: 'Tiny', execution_count: 2, success_count: 1, last_execution: Math.max(now, run.timestamp) },
  ])

  // A row deleted elsewhere: its steps go too, and reading it again is no error.
  assert.equal(await call('delete_execution_entry', { id: run.id }), null)
  assert.deepEqual(await call('get_execution_steps', { executionId: run.id }), [])
  assert.equal(await call('delete_execution_entry', { id: run.id }), null)
})

test('the test data goes in and out with its texts', async () => {
  assert.equal(await call('insert_test_execution_data'), 'Inserted 6 test execution records')
  const usage = await call('get_macro_usage_stats', { limit: null })
  assert.deepEqual(usage.find((m) => m.macro_name === 'test')?.execution_count, 6)
  assert.equal(await call('clear_test_execution_data'), 'Deleted 6 test execution records and 1 test task')
  assert.equal(await call('clear_test_execution_data'), 'Deleted 0 test execution records and 0 test task')
})
