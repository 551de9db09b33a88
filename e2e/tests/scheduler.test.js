// A scheduled task through the real window and the real clock: created in the Scheduler
// view's dialog for a stored macro with a one-second delay, switched on in its row, run by
// the page's scheduler engine at one of its ticks, and then seen where a user looks for it:
// the task's counters, one history row with the task's id, the History view, the
// statistics command and the Scheduler dashboard's cards. A second task, on a macro that
// fails, shows how a failed run is counted and stored.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke, pageTools, startReadyVelto } from '../lib/page.js'

let desktop
let browser
const { user } = pageTools(
  () => browser,
  () => desktop,
)

const STAMP = 1700000000000
const MACRO = '33333333-cccc-4000-8000-000000000001'
const MACRO_NAME = 'Two short waits'
const TASK_NAME = 'Morning check'
// A macro that fails: it calls a macro that is not stored.
const FAILING = '33333333-cccc-4000-8000-000000000002'
const FAILING_NAME = 'Calls a missing macro'
const FAILING_TASK = 'Doomed check'
const MISSING = '33333333-cccc-4000-8000-0000000000ff'
// The macro's waits together: a run that ends sooner than this did not run the macro.
const WAITS_MS = 2 * 600

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

function row(id, macroId, position, actionType, parameters) {
  return {
    id,
    macro_id: macroId,
    action_type: actionType,
    category: null,
    parameters: JSON.stringify(parameters),
    description: null,
    repeat_count: null,
    position,
    position_x: null,
    position_y: null,
    is_enabled: true,
    created_at: STAMP,
    updated_at: STAMP,
  }
}

async function store(id, name, actions) {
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
      icon_color: 'purple',
      shortcut: null,
      execution_mode: 'debounce',
      actions_count: actions.length,
      graph_json: null,
    },
    actions,
  })
}

const text = (selector) =>
  browser.execute(
    (s) => [...document.querySelectorAll(s)].map((el) => el.textContent.replace(/\s+/g, ' ').trim()),
    selector,
  )

const present = (selector) => browser.execute((s) => !!document.querySelector(s), selector)

async function openView(path, ready) {
  await user().click(`[data-tour="nav-${path}"] button`)
  await waitFor(() => present(ready), { what: `the view at ${path}`, timeout: 20000 })
}

const pad = (n) => String(n).padStart(2, '0')
const dateTime = (ms) => {
  const d = new Date(ms)
  return `${pad(d.getDate())}/${pad(d.getMonth() + 1)}/${d.getFullYear()} ${pad(d.getHours())}:${pad(d.getMinutes())}`
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await startReadyVelto(desktop)
  await store(MACRO, MACRO_NAME, [
    row('c1000000-0000-4000-8000-000000000001', MACRO, 0, 'wait', { duration: WAITS_MS / 2 }),
    row('c1000000-0000-4000-8000-000000000002', MACRO, 1, 'wait', { duration: WAITS_MS / 2 }),
  ])
  await store(FAILING, FAILING_NAME, [
    row('c2000000-0000-4000-8000-000000000001', FAILING, 0, 'execute_macro', { macroId: MISSING }),
  ])
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

// Fills the task dialog as a user does, for a relative task of a one-second delay (the
// smallest the field takes: 0 means no delay at all), and answers the stored task.
async function createInDialog(opener, taskName, macroId) {
  const before = (await call('get_all_scheduled_tasks')).map((task) => task.id)
  await user().click(opener)
  const name = await browser.$('.task-modal input[name="name"]')
  await name.waitForDisplayed({ timeout: 10000 })
  await user().fill('.task-modal input[name="name"]', taskName)
  // The list offers the stored macros once it has read them. The choice is WebDriver's:
  // the list's menu is a native popup of the toolkit.
  const choice = await browser.$(`.task-modal select[name="macro"] option[value="${macroId}"]`)
  await choice.waitForExist({ timeout: 10000, timeoutMsg: 'the stored macro among the dialog choices' })
  await (await browser.$('.task-modal select[name="macro"]')).selectByAttribute('value', macroId)
  await user().click('.task-modal [data-type="relative"]')
  const delay = await browser.$('.task-modal [data-relative] input[data-delay]')
  await delay.waitForDisplayed({ timeout: 10000 })
  assert.equal(await (await browser.$('.task-modal [data-relative] [data-delay-unit]')).getValue(), 'seconds')
  // As a user replaces a figure: select what the field shows and type over it.
  await user().fill('.task-modal [data-relative] input[data-delay]', '1')
  assert.equal(await delay.getValue(), '1')
  await user().click('.task-modal [data-submit]')
  await waitFor(async () => !(await present('.task-modal')), { what: 'the dialog to close after the task is saved' })
  return waitFor(
    async () => {
      const added = (await call('get_all_scheduled_tasks')).filter((task) => !before.includes(task.id))
      return added.length === 1 ? added[0] : null
    },
    { what: `the task ${taskName} to be stored` },
  )
}

const storedTask = async (id) => (await call('get_all_scheduled_tasks')).find((task) => task.id === id)

// Switches the task on in its row; answers the moment just before the click.
async function switchOn(id) {
  const selector = `[data-task="${id}"] [data-toggle]`
  await waitFor(() => present(selector), { what: 'the row of the new task' })
  const at = Date.now()
  await user().click(selector)
  const task = await waitFor(
    async () => {
      const stored = await storedTask(id)
      return stored?.is_active === true ? stored : null
    },
    { what: 'the task to be stored switched on' },
  )
  assert.ok(
    typeof task.next_execution === 'number' && task.next_execution >= at + 1000,
    `a next run one delay ahead of the switch, not ${task.next_execution} (switched on at ${at})`,
  )
  return at
}

// Waits for the task's history row, which is written once the macro has run to its end,
// and then for the task stored with the run; answers both and when the row was first seen.
async function waitForRun(id) {
  let seenAt
  const run = await waitFor(
    async () => {
      const row = (await call('get_execution_history')).find((r) => r.task_id === id)
      if (row) seenAt = Date.now()
      return row
    },
    { what: 'the scheduled run in the execution history', timeout: 30000, interval: 50 },
  )
  const task = await waitFor(
    async () => {
      const stored = await storedTask(id)
      return stored?.execution_count >= 1 ? stored : null
    },
    { what: 'the task to be stored with its run', timeout: 15000 },
  )
  return { run, task, seenAt }
}

async function openHistory() {
  await browser.execute(() => document.activeElement instanceof HTMLElement && document.activeElement.blur())
  await user().key('ctrl+5')
  await waitFor(() => present('.history-view'), { what: 'the History view', timeout: 20000 })
}

test('a task made in the dialog runs once at its delay and shows in the history, the statistics and the dashboard', async () => {
  await openView('/scheduler', '[data-view="SchedulerView"] [data-create-first]')
  assert.deepEqual(await call('get_all_scheduled_tasks'), [])

  const created = await createInDialog('[data-create-first]', TASK_NAME, MACRO)
  assert.equal(created.name, TASK_NAME)
  assert.equal(created.macro_file_path, MACRO)
  assert.equal(created.macro_name, MACRO_NAME)
  assert.equal(created.task_type, 'relative')
  assert.equal(created.rel_delay, 1, 'the delay typed in the dialog, in seconds')
  assert.equal(created.is_active, false, 'a new task starts switched off')
  assert.equal(created.execution_count, 0)
  assert.equal(created.last_execution, null)
  const taskId = created.id
  const rowSelector = `[data-task="${taskId}"]`

  await switchOn(taskId)
  assert.deepEqual(await text('[data-card="active"] .value'), ['1'])
  assert.deepEqual(await call('get_execution_history'), [], 'nothing ran yet')

  // The engine's timer starts when the view is shown with a task in its list: this task
  // was the first one, so the view is shown anew.
  await openHistory()
  const shownAt = Date.now()
  await openView('/scheduler', `[data-view="SchedulerView"] ${rowSelector}`)

  const { run, task: ran, seenAt } = await waitForRun(taskId)
  assert.equal(ran.execution_count, 1)
  assert.equal(ran.failed_executions, null, 'the run did not fail')
  assert.ok(
    ran.last_execution >= shownAt + 1000,
    `the run waited for its delay: ran at ${ran.last_execution}, view shown at ${shownAt}`,
  )
  assert.ok(
    ran.last_execution - shownAt < 15000,
    `the run came within a delay and a few ticks: ${ran.last_execution - shownAt} ms`,
  )
  assert.equal(ran.is_active, false, 'a task without repetition switches itself off after its run')
  assert.equal(ran.next_execution, null)

  const history = await call('get_execution_history')
  assert.equal(history.length, 1, `one history row for one scheduled run, not ${JSON.stringify(history)}`)
  assert.equal(run.task_name, TASK_NAME)
  assert.equal(run.macro_file_path, MACRO)
  assert.equal(run.macro_name, MACRO_NAME)
  assert.equal(run.success, true)
  assert.equal(run.execution_count, 1)
  assert.equal(run.error_message, null)
  assert.equal(run.timestamp, ran.last_execution, 'the row and the task tell the same start')
  assert.ok(
    seenAt - run.timestamp >= WAITS_MS - 50,
    `the macro's waits ran before the row was written: ${seenAt - run.timestamp} ms`,
  )

  assert.deepEqual(await call('get_execution_stats', { days: 1 }), {
    total_executions: 1,
    successful_executions: 1,
    failed_executions: 0,
    success_rate: 100,
    most_used_macro: MACRO_NAME,
    last_execution: run.timestamp,
  })

  // The Scheduler view follows the run: its row and the dashboard's cards.
  await waitFor(async () => (await text(`${rowSelector} [data-tag="runs"]`))[0]?.includes(dateTime(run.timestamp)), {
    what: 'the run count and time in the task row',
  })
  const [runsTag] = await text(`${rowSelector} [data-tag="runs"]`)
  assert.equal(runsTag.replace(/\s/g, ''), `1${dateTime(run.timestamp)}`.replace(/\s/g, ''))
  assert.equal(
    await browser.execute(
      (s) => document.querySelector(s).getAttribute('aria-checked'),
      `${rowSelector} [data-toggle]`,
    ),
    'false',
  )
  await waitFor(async () => (await text('[data-card="weekly"] .value'))[0] === '1 exécution', {
    what: 'the week card to count the run',
  })
  assert.deepEqual(await text('[data-card="success"] .value'), ['100%'])
  assert.deepEqual(await text('[data-card="success"] [data-line]'), ['1 Réussies', '0 Échouées', '1 Total'])
  assert.deepEqual(await text('[data-card="active"] .value'), ['0'])
  assert.ok(await present('[data-card="next"] [data-none]'), 'no next run once the task is off')

  await openHistory()
  await waitFor(async () => (await text('[data-row] [data-macro-name]')).length === 1, {
    what: 'the run in the History view',
    timeout: 20000,
  })
  assert.deepEqual(await text('[data-row] [data-macro-name]'), [MACRO_NAME])
  assert.deepEqual(await text('[data-row] [data-status]'), ['Succès'])
  assert.deepEqual(await text('[data-row] [data-mode]'), ['Planifié'])
  await user().click('[data-row]')
  await waitFor(() => present('[data-details] [data-task-name]'), { what: 'the details of the run' })
  assert.deepEqual(await text('[data-details] [data-task-name]'), [TASK_NAME])
  assert.deepEqual(await text('[data-details] [data-figure="total"]'), ['1'])
  assert.deepEqual(await text('[data-details] [data-figure="successful"]'), ['1'])
  await user().key('Escape')
  await waitFor(async () => !(await present('[data-details]')), { what: 'the details to close' })
})

test('a failed scheduled run is counted, stored with its message and still switches the task off', async () => {
  const before = await call('get_execution_stats', { days: 1 })
  // A task exists now, so showing the view starts the timer and a task made and switched
  // on here runs without leaving the view.
  await openView('/scheduler', '[data-view="SchedulerView"] [data-create-row]')
  const created = await createInDialog('[data-create-row]', FAILING_TASK, FAILING)
  await switchOn(created.id)

  const { run, task } = await waitForRun(created.id)
  assert.equal(run.success, false)
  assert.match(
    String(run.error_message),
    new RegExp(`Unable to load referenced macro '${MISSING}'`),
    'the failure keeps its message',
  )
  assert.equal(run.macro_name, FAILING_NAME)
  assert.equal(task.execution_count, 1, 'a failed run counts as a run')
  assert.equal(task.failed_executions, 1)
  assert.equal(task.last_execution, run.timestamp)
  assert.equal(task.is_active, false, 'a one-off task is switched off after a failed run too')
  assert.equal(task.next_execution, null)
  assert.equal((await call('get_execution_history')).filter((r) => r.task_id === created.id).length, 1)

  const stats = await call('get_execution_stats', { days: 1 })
  assert.equal(stats.total_executions, before.total_executions + 1)
  assert.equal(stats.failed_executions, before.failed_executions + 1)
  assert.equal(stats.successful_executions, before.successful_executions)
  assert.equal(stats.last_execution, run.timestamp)

  // The dashboard's rate comes from the tasks' counters: one success, one failure.
  await waitFor(async () => (await text('[data-card="success"] .value'))[0] === '50%', {
    what: 'the success card to count the failure',
  })
  assert.deepEqual(await text('[data-card="success"] [data-line]'), ['1 Réussies', '1 Échouées', '2 Total'])
  assert.deepEqual(await text('[data-card="weekly"] .value'), ['2 exécutions'])

  await openHistory()
  await waitFor(async () => (await text('[data-row] [data-macro-name]')).includes(FAILING_NAME), {
    what: 'the failed run in the History view',
    timeout: 20000,
  })
  const names = await text('[data-row] [data-macro-name]')
  const statuses = await text('[data-row] [data-status]')
  assert.equal(statuses[names.indexOf(FAILING_NAME)], 'Échec')
  assert.deepEqual(await text('[data-row] [data-mode]'), ['Planifié', 'Planifié'])
})
