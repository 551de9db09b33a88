import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount, type VueWrapper } from '@vue/test-utils'
import { i18n } from '@/i18n'
import { installTestBackend, record, type TestBackend } from '@/scheduler/testBackend'
import { resetScheduler, useScheduler } from '@/scheduler/useScheduler'
import type { ExecutionHistory } from '@/services/api/history'
import SchedulerView from './SchedulerView.vue'
import RoutedView from '@/router/RoutedView.vue'
import { awayAndBackRouter } from '@/testing/keptViews'
import WeeklyExecutionsBarChart from './WeeklyExecutionsBarChart.vue'
import { delayText, progressText, repetitionTimeText, successBreakdown } from './schedulerView'
import type { SchedulerTask } from '@/scheduler/types'

vi.mock('@/services/toasts', () => ({ reportError: vi.fn(), showNotification: vi.fn() }))

// The chart library draws with SVG measurements the test DOM does not make: a stand-in
// keeps the options each chart was drawn with.
const drawn = vi.hoisted(() => [] as { options: import('apexcharts').ApexOptions; destroyed: boolean }[])
vi.mock('apexcharts/core', () => ({
  default: class {
    entry: (typeof drawn)[number]
    constructor(_el: Element, options: import('apexcharts').ApexOptions) {
      this.entry = { options, destroyed: false }
      drawn.push(this.entry)
    }
    render() {
      return Promise.resolve()
    }
    destroy() {
      this.entry.destroyed = true
    }
  },
}))
vi.mock('apexcharts/bar', () => ({}))
import { reportError } from '@/services/toasts'

// Before any date of the tables below is made.
process.env.TZ = 'Europe/Paris'

const at = (text: string) => new Date(text).getTime()
const NOW = '2026-03-20T12:00:00'
let backend: TestBackend
let wrapper: VueWrapper

/** The dialog as the list sees it: its inputs, and a save it can be told to send. */
const dialog = { props: {} as Record<string, unknown>, save: undefined as undefined | ((result: unknown) => void) }
const TaskModalStub = defineComponent({
  name: 'TaskModal',
  props: {
    isOpen: Boolean,
    task: { type: Object, default: undefined },
    availableMacros: { type: Array, default: () => [] },
  },
  emits: ['close', 'save'],
  setup(props, { emit }) {
    return () => {
      dialog.props = { ...props }
      dialog.save = (result) => emit('save', result)
      return props.isOpen ? h('div', { class: 'task-modal-stub' }) : null
    }
  },
})

async function settle() {
  for (let i = 0; i < 6; i++) {
    await backend.shell.flush()
    await vi.advanceTimersByTimeAsync(0)
  }
}

async function showView() {
  wrapper = mount(SchedulerView, {
    global: { plugins: [i18n], stubs: { TaskModal: TaskModalStub } },
    attachTo: document.body,
  })
  await settle()
  // The page's clock reads the time at its next second.
  await vi.advanceTimersByTimeAsync(1000)
}

const text = (selector: string) => wrapper.find(selector).text().replace(/\s+/g, ' ').trim()
const historyRow = (over: Partial<ExecutionHistory>): ExecutionHistory => ({
  id: 1,
  task_id: 'x',
  macro_file_path: 'm',
  macro_name: 'M',
  timestamp: at(NOW),
  success: true,
  execution_count: 1,
  ...over,
})

beforeEach(() => {
  drawn.length = 0
  vi.useFakeTimers()
  vi.setSystemTime(at(NOW))
  i18n.global.locale.value = 'fr'
  resetScheduler()
  vi.mocked(reportError).mockClear()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
  backend = installTestBackend()
})
afterEach(() => {
  wrapper?.unmount()
  resetScheduler()
  backend.shell.uninstall()
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('SchedulerView', () => {
  it('shows an empty dashboard and list, and opens the dialog for a first task', async () => {
    await showView()
    expect(text('[data-card="active"] .value')).toBe('0')
    expect(text('[data-card="active"]')).toContain('planification active')
    expect(wrapper.find('[data-mascot]').attributes('data-mascot')).toBe('looking')
    expect(text('[data-card="next"] [data-none]')).toBe('--')
    expect(text('[data-card="success"] .value')).toBe('100%')
    expect(['success', 'failed', 'total'].map((l) => text(`[data-line="${l}"]`))).toEqual([
      '0 Réussies',
      '0 Échouées',
      '0 Total',
    ])
    expect(wrapper.text()).toContain('Aucune tâche planifiée')
    expect(dialog.props.isOpen).toBe(false)
    await wrapper.find('[data-create-first]').trigger('click')
    expect(dialog.props.isOpen).toBe(true)
    expect(dialog.props.task).toBeUndefined()
  })

  it('is kept while another view is shown: its timer and chart rest, each visit reads anew and opens closed', async () => {
    await Promise.all([import('apexcharts/core'), import('apexcharts/bar')])
    backend.tasks.push(record({ id: 'a', name: 'Kept', abs_time: '14:05', abs_start_date: '2026-03-21' }))
    backend.history.push(historyRow({}))
    const router = awayAndBackRouter('/scheduler', SchedulerView)
    await router.push('/scheduler')
    wrapper = mount(RoutedView, {
      global: { plugins: [i18n, router], stubs: { TaskModal: TaskModalStub } },
      attachTo: document.body,
    })
    await settle()
    await vi.advanceTimersToNextFrame()
    await settle()
    const engine = useScheduler({ attach: false })
    const built = wrapper.find('.scheduler-view').element
    expect(engine.isRunning.value).toBe(true)
    expect(drawn).toHaveLength(1)
    await wrapper.find('[data-task="a"]').trigger('click')
    expect(dialog.props.isOpen).toBe(true)
    const reads = backend.shell.callsOf('get_all_macros').length

    await router.push('/')
    await settle()
    expect(wrapper.find('.scheduler-view').exists()).toBe(false)
    expect(engine.isRunning.value).toBe(false)
    // A task and a run added while away: the chart waits for the next visit to draw them.
    backend.tasks.push(record({ id: 'b', name: 'Added', created_at: 2 }))
    backend.history.push(historyRow({ id: 2, timestamp: at(NOW) - 86_400_000 }))
    await engine.loadSchedulerState()
    await settle()
    await vi.advanceTimersToNextFrame()
    expect(drawn).toHaveLength(1)

    await router.push('/scheduler')
    await settle()
    expect(wrapper.find('.scheduler-view').element).toBe(built)
    expect(dialog.props.isOpen).toBe(false)
    expect(engine.isRunning.value).toBe(true)
    expect(backend.shell.callsOf('get_all_macros').length).toBeGreaterThan(reads)
    expect(wrapper.findAll('[data-task]').map((row) => row.attributes('data-task'))).toEqual(['b', 'a'])
    await vi.advanceTimersToNextFrame()
    await settle()
    expect(drawn.length).toBeGreaterThan(1)
    expect(drawn.slice(0, -1).every((entry) => entry.destroyed)).toBe(true)
  })

  it('counts down to the first of the next tasks, and follows the clock', async () => {
    const due = at(NOW) + 86_400_000 + 2 * 3_600_000 + 5 * 60_000
    // Stored next runs are recomputed on load: a one-off absolute task at that moment.
    const absAt = (id: string, created: number, name: string) =>
      record({ id, name, macro_name: name, created_at: created, abs_time: '14:05', abs_start_date: '2026-03-21' })
    backend.tasks.push(absAt('b', 1, 'Older'), absAt('a', 2, 'Newer'))
    vi.setSystemTime(at(NOW) - 1000)
    await showView()
    const countdown = () =>
      wrapper
        .findAll('[data-countdown] > *')
        .map((e) => e.text())
        .filter(Boolean)
        .join(' ')
    expect(new Date(due).toTimeString().slice(0, 5)).toBe('14:05')
    expect(text('[data-card="active"] .value')).toBe('2')
    expect(text('[data-card="active"]')).toContain('planifications actives')
    expect(text('[data-card="next"] [data-day]')).toBe('Demain')
    expect(text('[data-card="next"] [data-clock]')).toBe('14:05')
    expect(text('[data-card="next"] [data-macro]')).toBe('Newer')
    expect(countdown()).toBe('Dans 1 j 02 h 05 min')
    vi.setSystemTime(at(NOW) + 25 * 3_600_000 - 1000)
    await vi.advanceTimersByTimeAsync(1000)
    expect(countdown()).toBe('Dans 01 h 05 min')
    expect(text('[data-card="next"] [data-day]')).toBe("Aujourd'hui")
  })

  it('draws the week from the history and the test data, and lists the test task', async () => {
    const day = (back: number, hour = 10) => at(NOW) - back * 86_400_000 + (hour - 12) * 3_600_000
    backend.shell.handle('insert_test_execution_data', () => {
      ;[12, 3, 40, 31, 8, 52].forEach((count, i) =>
        backend.history.push(
          historyRow({ id: 100 + i, task_id: 'test', timestamp: day(6 - i), execution_count: count }),
        ),
      )
      backend.tasks.push(
        record({
          id: 'test',
          name: 'Test Task',
          macro_file_path: 'test',
          macro_name: 'test',
          is_active: false,
          task_type: 'relative',
        }),
      )
      return 'Test data inserted'
    })
    await showView()
    expect(text('[data-card="weekly"] .value')).toBe('0 exécutions')
    await wrapper.find('[data-insert-test]').trigger('click')
    await settle()
    await vi.waitFor(() => expect(drawn.filter((c) => !c.destroyed)).toHaveLength(1))
    const { options } = drawn.find((c) => !c.destroyed)!
    const points = (options.series as { data: { x: string; y: number }[] }[])[0].data
    expect(points.map((p) => p.x)).toEqual(['Sam', 'Dim', 'Lun', 'Mar', 'Mer', 'Jeu', 'Ven'])
    // Today's empty day keeps a stub of 5% of the tallest bar, and its box still says 0.
    expect(points.map((p) => p.y)).toEqual([12, 3, 40, 31, 8, 52, 2.6])
    const say = options.tooltip!.y as { formatter: (v: number, o: { dataPointIndex: number }) => string }
    expect(say.formatter(2.6, { dataPointIndex: 6 })).toBe('0 exécutions')
    expect(say.formatter(3, { dataPointIndex: 1 })).toBe('3 exécutions')
    expect(options.yaxis).toMatchObject({ show: false, min: 0, max: 52 * 1.2 })
    expect(text('[data-card="weekly"] .value')).toBe('146 exécutions')
    const row = wrapper.find('[data-task="test"]')
    expect(row.classes()).toContain('tone-error')
    expect(row.find('[data-type]').text()).toBe('Délai')
    expect(row.findAll('.task-tag').map((t) => t.attributes('data-tag'))).toEqual(['macro', 'runs'])
    expect(row.find('[data-tag="macro"] .file-icon').attributes('data-icon')).toBe('KivoIcon')
    expect(row.find('[data-tag="runs"]').text()).toBe('0')
  })

  it('counts a history row without a run count as one run', async () => {
    backend.history.push(historyRow({ execution_count: 0 }), historyRow({ id: 2, execution_count: 1 }))
    await showView()
    expect(text('[data-card="weekly"] .value')).toBe('2 exécutions')
  })

  it('runs, switches, deletes and edits a task from its row', async () => {
    backend.tasks.push(record({ abs_time: '14:05', abs_start_date: '2026-03-21', is_active: false }))
    await showView()
    const row = () => wrapper.find('[data-task="task-1"]')
    await row().find('[data-run]').trigger('click')
    await settle()
    expect(backend.runs).toEqual([{ cmd: 'execute_macro_by_id_no_history', target: 'macro-1' }])
    expect(dialog.props.isOpen).toBe(false)
    await row().find('[data-toggle]').trigger('click')
    await settle()
    expect(backend.tasks[0]).toMatchObject({
      is_active: true,
      next_execution: at('2026-03-21T14:05:00'),
      execution_count: 1,
    })
    expect(row().classes()).toContain('tone-success')

    await row().trigger('click')
    expect(dialog.props).toMatchObject({ isOpen: true, task: { id: 'task-1' } })
    expect(dialog.props.availableMacros).toEqual([{ name: 'Macro 1', filePath: 'macro-1' }])
    dialog.save!({ name: 'Renamed', macroFilePath: 'macro-1', macroName: 'Macro 1', taskType: 'absolute' })
    await settle()
    expect(backend.tasks[0].name).toBe('Renamed')
    expect(dialog.props.isOpen).toBe(false)

    await row().find('[data-delete]').trigger('click')
    await settle()
    expect(backend.tasks).toEqual([])
    expect(wrapper.text()).toContain('Aucune tâche planifiée')
  })

  it('opens a row for editing from the keyboard, but not from keys on its buttons', async () => {
    backend.tasks.push(record())
    await showView()
    await wrapper.find('[data-task="task-1"] [data-run]').trigger('keydown', { key: 'Enter' })
    await wrapper.find('[data-task="task-1"] [data-toggle]').trigger('keydown', { key: ' ' })
    expect(dialog.props.isOpen).toBe(false)
    await wrapper.find('[data-task="task-1"]').trigger('keydown', { key: 'Enter' })
    expect(dialog.props).toMatchObject({ isOpen: true, task: { id: 'task-1' } })
    await wrapper.find('[data-create-row]').trigger('keydown', { key: ' ' })
    expect(dialog.props).toMatchObject({ isOpen: true, task: undefined })
  })

  it('keeps the dialog open and reports a task that cannot be saved', async () => {
    backend.shell.handle('create_scheduled_task', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    await showView()
    await wrapper.find('[data-create-first]').trigger('click')
    dialog.save!({
      name: 'N',
      macroFilePath: 'macro-1',
      macroName: 'Macro 1',
      taskType: 'relative',
      relativeSchedule: { delay: 30, repeat: false },
    })
    await settle()
    expect(reportError).toHaveBeenCalledWith(
      { category: 'system_error', message: 'database is locked' },
      'Error while saving the task',
    )
    expect(dialog.props.isOpen).toBe(true)
  })

  it('reports a failed run now', async () => {
    backend.tasks.push(record())
    backend.runBehaviour = () => {
      throw { category: 'system_error', message: 'boom' }
    }
    await showView()
    await wrapper.find('[data-run]').trigger('click')
    await settle()
    expect(reportError).toHaveBeenCalledWith(new Error('Error during manual execution: boom'), 'Error executing task')
    expect(text('[data-card="success"] .value')).toBe('0%')
  })
})

describe('figures of the view', () => {
  const task = (over: Partial<SchedulerTask>): SchedulerTask => ({
    id: 'a',
    name: 'A',
    macroFilePath: 'm',
    macroName: 'M',
    isActive: true,
    taskType: 'relative',
    executionCount: 0,
    createdAt: 0,
    updatedAt: 0,
    ...over,
  })

  it.each([
    [[10, 3], 70],
    [[2, 1], 50],
    [[3, 1], 67],
    [[0, 0], 100],
    [[1, 4], 0],
  ])('success rate of runs and failures %j is %i%', ([runs, failed], rate) => {
    const b = successBreakdown([task({ executionCount: runs, failedExecutions: failed })])
    expect(b.rate).toBe(rate)
    expect(b.success).toBeGreaterThanOrEqual(0)
  })

  it.each([
    [
      'switched off, delay 90 s',
      task({ isActive: false, relativeSchedule: { delay: 90, repeat: false } }),
      '1 min 30 s',
    ],
    ['no delay', task({ isActive: false, relativeSchedule: { delay: 0, repeat: false } }), '5 s'],
    [
      'not started, 40 s ahead',
      task({
        nextExecution: at(NOW) + 40_000,
        relativeSchedule: { delay: 90, repeat: true, repeatInterval: 60, repeatCount: 2, currentRepetition: 3 },
      }),
      '40 s',
    ],
    [
      'not started, passed',
      task({
        nextExecution: at(NOW) - 1000,
        relativeSchedule: { delay: 90, repeat: true, repeatInterval: 60, repeatCount: 2, currentRepetition: 3 },
      }),
      '0 s',
    ],
  ])('delay text: %s', (_name, t, expected) => {
    expect(delayText(t, at(NOW))).toBe(expected)
  })

  it.each([
    [4, '3/3'],
    [3, '3/3'],
    [2, '2/3'],
    [1, '1/3'],
    [0, '3/3'],
  ])('progress with a countdown of %i reads %s', (c, expected) => {
    expect(
      progressText(task({ relativeSchedule: { delay: 5, repeat: true, repeatCount: 3, currentRepetition: c } })),
    ).toBe(expected)
  })

  it.each([
    [
      'a repeating relative task without interval',
      task({ relativeSchedule: { delay: 5, repeat: true, repeatCount: 2 } }),
      '',
    ],
    [
      'in progress, 2 min ahead',
      task({
        nextExecution: at(NOW) + 120_000,
        relativeSchedule: { delay: 5, repeat: true, repeatInterval: 600, repeatCount: 2, currentRepetition: 2 },
      }),
      '2 min',
    ],
    [
      'absolute from value and unit',
      task({
        taskType: 'absolute',
        absoluteSchedule: {
          time: '10:00',
          startDate: '2026-03-20',
          repeat: true,
          repeatValue: 2,
          repeatUnit: 'hours',
          repeatCount: 1,
        },
      }),
      '2 h',
    ],
  ])('repetition time: %s', (_name, t, expected) => {
    expect(repetitionTimeText(t, at(NOW))).toBe(expected)
  })
})

describe('scheduler catalogue', () => {
  it('holds the same keys in French and English', async () => {
    const keys = (tree: unknown, path = ''): string[] =>
      typeof tree === 'string'
        ? [path]
        : Object.entries(tree as object).flatMap(([k, v]) => keys(v, path ? `${path}.${k}` : k))
    const fr = keys((await import('@/i18n/locales/fr/scheduler')).default).sort()
    const en = keys((await import('@/i18n/locales/en/scheduler')).default).sort()
    expect(en).toEqual(fr)
  })
})

describe('WeeklyExecutionsBarChart', () => {
  it("lets the view's first frame go out without the chart, and draws it right after", async () => {
    // The library already loaded, as it is from the second visit on.
    await Promise.all([import('apexcharts/core'), import('apexcharts/bar')])
    const chart = mount(WeeklyExecutionsBarChart, {
      props: { data: [{ x: 'Lun', y: 3 }] },
      global: { plugins: [i18n] },
    })
    for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0)
    expect(drawn).toHaveLength(0)
    await vi.advanceTimersToNextFrame()
    await vi.waitFor(() => expect(drawn).toHaveLength(1))
    chart.unmount()
    expect(drawn[0].destroyed).toBe(true)
  })

  it('draws nothing when it goes before its first frame', async () => {
    const chart = mount(WeeklyExecutionsBarChart, {
      props: { data: [{ x: 'Lun', y: 3 }] },
      global: { plugins: [i18n] },
    })
    chart.unmount()
    await vi.advanceTimersToNextFrame()
    for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0)
    expect(drawn).toHaveLength(0)
  })
})
