import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, watch } from 'vue'
import { useExecutionBus } from '@/services/executionBus'
import { mount, type VueWrapper } from '@vue/test-utils'
import { installTestBackend, record, type TestBackend } from './testBackend'
import { resetScheduler, useScheduler, TICK_MS, LEGACY_STATE_KEY, LEGACY_HISTORY_KEY } from './useScheduler'

vi.mock('@/services/toasts', () => ({ reportError: vi.fn(), showNotification: vi.fn() }))
import { reportError } from '@/services/toasts'

beforeAll(() => {
  process.env.TZ = 'Europe/Paris'
})

const at = (text: string) => new Date(text).getTime()
let backend: TestBackend
let wrapper: VueWrapper | undefined

function engine() {
  return useScheduler({ attach: false })
}

/** Shows a view that uses the engine, as the Scheduler and Home views do. */
async function showView() {
  wrapper = mount(
    defineComponent({
      setup() {
        useScheduler()
        return () => h('div')
      },
    }),
  )
  await settle()
}

async function settle() {
  for (let i = 0; i < 5; i++) {
    await backend.shell.flush()
    await vi.advanceTimersByTimeAsync(0)
  }
}

/** Moves the clock on, letting every tick and reply in between run. */
async function advance(ms: number) {
  await vi.advanceTimersByTimeAsync(ms)
  await settle()
}

const stored = (id = 'task-1') => backend.tasks.find((t) => t.id === id)!

beforeEach(() => {
  vi.useFakeTimers()
  resetScheduler()
  localStorage.clear()
  vi.mocked(reportError).mockClear()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  backend = installTestBackend()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  resetScheduler()
  backend.shell.uninstall()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('scheduled runs', () => {
  it('fires a daily 10:30 task on the first tick at or after 10:30:00, then at 10:30 the next day', async () => {
    vi.setSystemTime(at('2026-03-20T10:29:52'))
    backend.tasks.push(
      record({
        abs_time: '10:30',
        abs_start_date: '2026-03-20',
        abs_repeat: true,
        abs_repeat_value: 1,
        abs_repeat_unit: 'days',
      }),
    )
    await showView()
    await advance(TICK_MS) // 10:29:57
    expect(backend.runs).toHaveLength(0)
    await advance(TICK_MS) // 10:30:02
    expect(backend.runs).toEqual([{ cmd: 'execute_macro_by_id_no_history', target: 'macro-1' }])
    expect(backend.history[0]).toMatchObject({ task_id: 'task-1', timestamp: at('2026-03-20T10:30:02'), success: true })
    expect(stored()).toMatchObject({
      last_execution: at('2026-03-20T10:30:02'),
      next_execution: at('2026-03-21T10:30:00'),
      execution_count: 1,
    })
    await advance(3 * 60_000)
    expect(backend.runs).toHaveLength(1)
  })

  it('never starts a 12 s run again while it lasts, and applies its outcome after a reload', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(record({ task_type: 'relative', rel_delay: 5 }))
    backend.runBehaviour = () => new Promise((resolve) => setTimeout(() => resolve(null), 12_000))
    await showView()
    await advance(TICK_MS) // due at 12:00:05: the run starts
    expect(backend.runs).toHaveLength(1)
    // Reloaded while the macro runs: the stored task has no outcome yet.
    await engine().loadSchedulerState()
    await advance(TICK_MS)
    await advance(TICK_MS)
    expect(backend.runs).toHaveLength(1)
    await advance(30_000)
    expect(backend.runs).toHaveLength(1)
    expect(stored()).toMatchObject({
      execution_count: 1,
      is_active: false,
      next_execution: null,
      last_execution: at('2026-03-20T12:00:05'),
    })
    expect(engine().tasks.value[0]).toMatchObject({ executionCount: 1, isActive: false })
  })

  it('runs two due tasks one after the other, the newer first', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(
      record({ id: 'old', macro_file_path: 'old-target', task_type: 'relative', rel_delay: 1, created_at: 1 }),
      record({ id: 'new', macro_file_path: 'new-target', task_type: 'relative', rel_delay: 1, created_at: 2 }),
    )
    const order: string[] = []
    backend.runBehaviour = (target) =>
      new Promise((resolve) => {
        order.push(`start ${target}`)
        setTimeout(() => {
          order.push(`end ${target}`)
          resolve(null)
        }, 7000)
      })
    await showView()
    await advance(30_000)
    expect(order).toEqual(['start new-target', 'end new-target', 'start old-target', 'end old-target'])
  })

  it('starts no further due task once the view has gone away during a run', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(
      record({ id: 'old', macro_file_path: 'old-target', task_type: 'relative', rel_delay: 1, created_at: 1 }),
      record({ id: 'new', macro_file_path: 'new-target', task_type: 'relative', rel_delay: 1, created_at: 2 }),
    )
    backend.runBehaviour = () => new Promise((resolve) => setTimeout(() => resolve(null), 7000))
    await showView()
    await advance(TICK_MS)
    expect(backend.runs.map((r) => r.target)).toEqual(['new-target'])
    wrapper?.unmount()
    wrapper = undefined
    await advance(30_000)
    expect(backend.runs.map((r) => r.target)).toEqual(['new-target'])
    expect(stored('new')).toMatchObject({ execution_count: 1, is_active: false })
  })

  it('switches a failed one-off off and stores the failure with its text', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(record({ task_type: 'relative', rel_delay: 2 }))
    backend.runBehaviour = () => {
      throw { category: 'system_error', message: 'Failed to execute macro actions: boom' }
    }
    await showView()
    await advance(20_000)
    expect(backend.runs).toHaveLength(1)
    expect(backend.history[0]).toMatchObject({ success: false, error_message: 'Failed to execute macro actions: boom' })
    expect(stored()).toMatchObject({ is_active: false, failed_executions: 1, execution_count: 1 })
    expect(reportError).toHaveBeenCalledWith(expect.anything(), 'Scheduled task "Task 1" failed')
  })

  it.each([
    ['succeeds', () => undefined],
    [
      'fails',
      () => {
        throw { category: 'system_error', message: 'boom' }
      },
    ],
  ])('tells the views a scheduled run ended once it is in the history, when it %s', async (_, behaviour) => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(record({ task_type: 'relative', rel_delay: 2 }))
    backend.runBehaviour = behaviour
    const seen: number[] = []
    useExecutionBus().executionEventBus.value = 0
    const stop = watch(useExecutionBus().executionEventBus, () => seen.push(backend.history.length), { flush: 'sync' })
    await showView()
    await advance(20_000)
    stop()
    expect(backend.runs).toHaveLength(1)
    expect(seen).toEqual([1])
  })

  it('brings a run to its end when its history cannot be stored, so it is not started at every tick', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(record({ task_type: 'relative', rel_delay: 2 }))
    backend.shell.handle('save_execution_history', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    await showView()
    await advance(30_000)
    expect(backend.runs).toHaveLength(1)
    expect(stored()).toMatchObject({ is_active: false, execution_count: 1 })
  })

  it('takes the next moment ahead for an hourly task instead of firing at every tick', async () => {
    vi.setSystemTime(at('2026-03-20T11:29:58'))
    backend.tasks.push(
      record({
        abs_time: '10:30',
        abs_start_date: '2026-03-20',
        abs_repeat: true,
        abs_repeat_value: 1,
        abs_repeat_unit: 'hours',
        last_execution: at('2026-03-20T10:30:01'),
      }),
    )
    await showView()
    await advance(60_000)
    expect(backend.runs).toHaveLength(1)
    expect(stored().next_execution).toBe(at('2026-03-20T12:30:00'))
  })
})

describe('targets', () => {
  it.each([
    ['a stored macro id', 'macro-1', true, 'execute_macro_by_id_no_history'],
    ['a file path with a hyphen, longer than 20 characters', '/home/u/my-macros/a.json', true, 'execute_macro_file'],
    ['a short file path', 'a.json', true, 'execute_macro_file'],
    ['a UUID the library does not hold', '3f6b2a10-8c4d-4e5f-9a7b-1c2d3e4f5a6b', true, 'execute_macro_file'],
    [
      'a UUID while the library cannot be read',
      '3f6b2a10-8c4d-4e5f-9a7b-1c2d3e4f5a6b',
      false,
      'execute_macro_by_id_no_history',
    ],
    ['a path while the library cannot be read', '/home/u/my-macros/a.json', false, 'execute_macro_file'],
  ])('runs %s through the right command', async (_name, target, libraryReadable, cmd) => {
    if (!libraryReadable)
      backend.shell.handle('get_all_macros', () => {
        throw 'database is locked'
      })
    backend.tasks.push(record({ macro_file_path: target }))
    await engine().loadSchedulerState()
    await engine().executeTaskNow('task-1')
    expect(backend.runs).toEqual([{ cmd, target }])
  })
})

describe('run now', () => {
  const pending = {
    abs_time: '10:30',
    abs_start_date: '2026-03-21',
    abs_repeat: true,
    abs_repeat_value: 1,
    abs_repeat_unit: 'days',
  }

  it('sets the last run to its end and leaves the schedule as it was', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(record({ ...pending, abs_repeat_count: 3, abs_current_repetition: 4 }))
    backend.runBehaviour = () => new Promise((resolve) => setTimeout(() => resolve(null), 2000))
    await engine().loadSchedulerState()
    const done = engine().executeTaskNow('task-1')
    await advance(2000)
    await done
    expect(stored()).toMatchObject({
      last_execution: at('2026-03-20T12:00:02'),
      next_execution: at('2026-03-21T10:30:00'),
      abs_current_repetition: 4,
      is_active: true,
      execution_count: 1,
    })
    expect(backend.history[0]).toMatchObject({
      timestamp: at('2026-03-20T12:00:02'),
      success: true,
      execution_count: 1,
    })
  })

  it('raises a failure, counts it as a run and stores it, so the success rate never goes negative', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(record({ ...pending }))
    backend.runBehaviour = () => {
      throw { category: 'system_error', message: 'boom' }
    }
    await engine().loadSchedulerState()
    for (let i = 0; i < 3; i++) {
      await expect(engine().executeTaskNow('task-1')).rejects.toThrow('Error during manual execution: boom')
    }
    expect(stored()).toMatchObject({ failed_executions: 3, execution_count: 3, last_execution: null })
    expect(backend.history.map((row) => row.success)).toEqual([false, false, false])
  })

  it('does nothing for an unknown id', async () => {
    await engine().executeTaskNow('missing')
    expect(backend.runs).toEqual([])
  })
})

describe('operations and lifecycle', () => {
  it('creates a task switched off and does not start the timer for it', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    await showView()
    expect(engine().isRunning.value).toBe(false)
    const id = await engine().createTask({
      name: 'New',
      macroFilePath: 'macro-1',
      macroName: 'Macro 1',
      taskType: 'relative',
      relativeSchedule: { delay: 1, repeat: false },
    })
    expect(stored(id)).toMatchObject({
      is_active: false,
      execution_count: 0,
      last_execution: null,
      next_execution: null,
    })
    expect(stored(id).created_at).toBe(stored(id).updated_at)
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    await engine().toggleTask(id)
    await advance(20_000)
    expect(engine().isRunning.value).toBe(false)
    expect(backend.runs).toHaveLength(0)
    wrapper?.unmount()
    await showView()
    expect(engine().isRunning.value).toBe(true)
    await advance(10_000)
    expect(backend.runs).toHaveLength(1)
  })

  it('stops the timer when the view goes away', async () => {
    backend.tasks.push(record({ task_type: 'relative', rel_delay: 60 }))
    await showView()
    expect(engine().isRunning.value).toBe(true)
    wrapper?.unmount()
    wrapper = undefined
    expect(engine().isRunning.value).toBe(false)
    await advance(120_000)
    expect(backend.runs).toHaveLength(0)
  })

  it('leaves the timer off when the view goes away before its tasks are loaded', async () => {
    backend.tasks.push(record({ task_type: 'relative', rel_delay: 5 }))
    wrapper = mount(defineComponent({ setup: () => (useScheduler(), () => h('div')) }))
    wrapper.unmount()
    wrapper = undefined
    await advance(60_000)
    expect(engine().isRunning.value).toBe(false)
    expect(backend.runs).toHaveLength(0)
  })

  it('resets the countdown when a task is switched on and writes every task back', async () => {
    vi.setSystemTime(at('2026-03-20T12:00:00'))
    backend.tasks.push(
      record({
        is_active: false,
        task_type: 'relative',
        rel_delay: 10,
        rel_repeat: true,
        rel_repeat_interval: 60,
        rel_repeat_count: 2,
        rel_current_repetition: 0,
      }),
    )
    await engine().loadSchedulerState()
    await engine().toggleTask('task-1')
    expect(stored()).toMatchObject({
      is_active: true,
      rel_current_repetition: 3,
      next_execution: at('2026-03-20T12:00:10'),
    })
  })

  it("keeps the earlier version's keys when their import fails, and imports them at the next showing", async () => {
    localStorage.setItem(LEGACY_STATE_KEY, '{"tasks":[]}')
    backend.shell.handle('migrate_scheduler_data', () => {
      throw 'Failed to initialize database: locked'
    })
    await showView()
    expect(localStorage.getItem(LEGACY_STATE_KEY)).toBe('{"tasks":[]}')
    wrapper?.unmount()
    backend.shell.handle('migrate_scheduler_data', () => 'imported')
    await showView()
    expect(backend.shell.callsOf('migrate_scheduler_data').at(-1)).toEqual({
      legacySchedulerState: '{"tasks":[]}',
      legacyExecutionHistory: '',
    })
    expect(localStorage.getItem(LEGACY_STATE_KEY)).toBeNull()
    expect(localStorage.getItem(LEGACY_HISTORY_KEY)).toBeNull()
  })
})
