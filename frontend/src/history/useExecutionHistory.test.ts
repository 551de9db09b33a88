import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import type { ExecutionHistory } from '@/services/api/history'
import { useExecutionHistory } from './useExecutionHistory'
import { i18n } from '@/i18n'
import { fullDateTime } from '@/services/time'

const NOW = Date.UTC(2026, 5, 10, 12, 0, 0)
const HOUR = 3_600_000
const UUID = '3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f'

let nextId = 1
function run(over: Partial<ExecutionHistory>): ExecutionHistory {
  return {
    id: nextId++,
    task_id: `shortcut_m1`,
    task_name: 'Shortcut: Macro',
    macro_file_path: 'macro_id:m1',
    macro_name: 'Macro',
    timestamp: NOW - HOUR / 2,
    success: true,
    execution_count: 1,
    error_message: null,
    failed_action_id: null,
    failed_action_index: null,
    error_category: null,
    successful_action_count: null,
    ...over,
  }
}

let shell: FakeShell
let stored: ExecutionHistory[]

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(NOW)
  nextId = 1
  stored = []
  shell = installFakeShell({
    commands: {
      get_execution_history: () => stored,
      get_all_macros: () => [
        { id: 'm1', name: 'Macro', icon_name: 'RocketIcon', icon_color: 'red', is_enabled: true, updated_at: 0 },
      ],
    },
  })
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  shell.uninstall()
})

describe('useExecutionHistory', () => {
  it.each([
    ['en', /^\d{2}\/\d{2}\/\d{4}, \d{2}:\d{2}:\d{2} [AP]M$/],
    ['fr', /^\d{2}\/\d{2}\/\d{4} \d{2}:\d{2}:\d{2}$/],
  ])("writes a run's date and time in the one form of the page language, %s", (locale, form) => {
    const before = i18n.global.locale.value
    i18n.global.locale.value = locale as 'fr'
    try {
      const written = useExecutionHistory().formatTimestamp(NOW)
      expect(written).toMatch(form)
      expect(written).toBe(fullDateTime(NOW, locale))
    } finally {
      i18n.global.locale.value = before
    }
  })

  it('starts empty and lists the newest runs first', async () => {
    const model = useExecutionHistory()
    expect(model.history.value).toEqual([])
    expect(model.totalPages.value).toBe(0)
    expect({ ...model.filters }).toEqual({
      period: null,
      success: null,
      macroName: '',
      mode: null,
      page: 1,
      pageSize: 50,
    })
    stored = [run({ timestamp: NOW - 3 * HOUR }), run({ timestamp: NOW - HOUR }), run({ timestamp: NOW - 2 * HOUR })]
    await model.loadExecutionHistory()
    expect(model.history.value.map((r) => r.timestamp)).toEqual([NOW - HOUR, NOW - 2 * HOUR, NOW - 3 * HOUR])
    expect(model.isLoading.value).toBe(false)
    expect(model.totalItems.value).toBe(3)
    expect(model.totalPages.value).toBe(1)
  })

  it.each([
    ['last hour', { period: 1 }, ['recent ok', 'recent failed', 'recent stopped', 'Scheduled Report']],
    ['last day', { period: 24 }, ['recent ok', 'recent failed', 'recent stopped', 'Scheduled Report', 'old ok']],
    ['success only', { success: true }, ['recent ok', 'Scheduled Report', 'old ok', 'week old']],
    ['failures only (stopped runs included)', { success: false }, ['recent failed', 'recent stopped']],
    ['name, case-insensitive substring', { macroName: 'REPORT' }, ['Scheduled Report']],
    ['scheduled only', { mode: 'scheduled' }, ['Scheduled Report']],
    ['manual and last day', { mode: 'manual', period: 24 }, ['recent ok', 'recent failed', 'recent stopped', 'old ok']],
  ] as const)('filters: %s', async (_label, set, names) => {
    stored = [
      run({ macro_name: 'recent ok', timestamp: NOW - 10 * 60_000 }),
      run({ macro_name: 'recent failed', timestamp: NOW - 20 * 60_000, success: false, error_category: 'timeout' }),
      run({ macro_name: 'recent stopped', timestamp: NOW - 30 * 60_000, success: false, error_category: 'cancelled' }),
      run({ macro_name: 'Scheduled Report', task_id: UUID, macro_file_path: 'm2', timestamp: NOW - 40 * 60_000 }),
      run({ macro_name: 'old ok', timestamp: NOW - 5 * HOUR }),
      run({ macro_name: 'week old', timestamp: NOW - 30 * 24 * HOUR }),
    ]
    const model = useExecutionHistory()
    Object.assign(model.filters, set)
    await model.applyFilters()
    expect(model.history.value.map((r) => r.macro_name)).toEqual(names)
  })

  it('keeps a run exactly at the period cutoff and drops one a millisecond older', async () => {
    stored = [
      run({ macro_name: 'edge', timestamp: NOW - HOUR }),
      run({ macro_name: 'older', timestamp: NOW - HOUR - 1 }),
    ]
    const model = useExecutionHistory()
    model.filters.period = 1
    await model.applyFilters()
    expect(model.history.value.map((r) => r.macro_name)).toEqual(['edge'])
  })

  it('pages 120 rows in pages of 50 and returns to page 1 when a filter changes', async () => {
    stored = Array.from({ length: 120 }, (_, i) => run({ timestamp: NOW - i * 1000, macro_name: `m${i}` }))
    const model = useExecutionHistory()
    await model.changePage(3)
    expect(model.totalPages.value).toBe(3)
    expect(model.totalItems.value).toBe(120)
    expect(model.history.value).toHaveLength(20)
    expect(model.history.value[0].macro_name).toBe('m100')
    model.filters.macroName = 'm1'
    await model.applyFilters()
    expect(model.filters.page).toBe(1)
    // m1, m10–m19, m100–m119
    expect(model.totalItems.value).toBe(31)
    await model.clearFilters()
    expect(model.filters.macroName).toBe('')
    expect(model.totalItems.value).toBe(120)
  })

  it('keeps the shown page when a load fails, and a deleted entry simply drops out on the next load', async () => {
    stored = [run({ macro_name: 'a' }), run({ macro_name: 'b' })]
    const model = useExecutionHistory()
    await model.loadExecutionHistory()
    shell.handle('get_execution_history', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    await model.loadExecutionHistory()
    expect(model.history.value.map((r) => r.macro_name)).toEqual(['a', 'b'])
    expect(model.error.value).toEqual({ category: 'system_error', message: 'database is locked' })
    expect(model.isLoading.value).toBe(false)
    expect(console.error).toHaveBeenCalledWith('Error loading execution history:', expect.anything())

    // Another view deletes "a".
    stored = stored.filter((r) => r.macro_name !== 'a')
    shell.handle('get_execution_history', () => stored)
    await model.loadExecutionHistory()
    expect(model.error.value).toBeNull()
    expect(model.history.value.map((r) => r.macro_name)).toEqual(['b'])
  })

  it('loads the icons by macro name with a default for unknown names', async () => {
    const model = useExecutionHistory()
    expect(model.getMacroIcon('Macro')).toEqual({ iconName: 'KivoIcon', iconColor: 'blue' })
    await model.refreshData()
    expect(model.getMacroIcon('Macro')).toEqual({ iconName: 'RocketIcon', iconColor: 'red' })
    expect(model.getMacroIcon('Other')).toEqual({ iconName: 'KivoIcon', iconColor: 'blue' })
  })

  it('asks for related runs by name or by id and falls back to an empty list', async () => {
    shell.handle('get_filtered_execution_history', () => [run({ macro_name: 'Report Weekly' })])
    shell.handle('get_macro_execution_history', () => {
      throw 'no such table'
    })
    const model = useExecutionHistory()
    expect(await model.loadMacroExecutionHistory('Report')).toHaveLength(1)
    expect(shell.callsOf('get_filtered_execution_history')[0]).toEqual({
      days: null,
      successFilter: null,
      macroNameFilter: 'Report',
      limit: 1000,
      offset: 0,
    })
    expect(await model.loadMacroExecutionHistoryById('m1')).toEqual([])
    expect(shell.callsOf('get_macro_execution_history')[0]).toEqual({ macroId: 'm1', limit: 1000 })
    expect(console.error).toHaveBeenCalledWith('Error loading macro execution history:', 'no such table')
  })

  it('does nothing once its component is gone, and a late answer changes nothing', async () => {
    let release: (rows: ExecutionHistory[]) => void = () => {}
    shell.handle('get_execution_history', () => new Promise<ExecutionHistory[]>((resolve) => (release = resolve)))
    let model!: ReturnType<typeof useExecutionHistory>
    const wrapper = mount(
      defineComponent({
        setup() {
          model = useExecutionHistory()
          return () => h('div')
        },
      }),
    )
    const pending = model.loadExecutionHistory()
    await shell.flush()
    expect(model.isLoading.value).toBe(true)
    wrapper.unmount()
    release([run({})])
    await pending
    expect(model.history.value).toEqual([])
    expect(model.isLoading.value).toBe(true)
    await model.loadExecutionHistory()
    expect(shell.callsOf('get_execution_history')).toHaveLength(1)
  })

  it('gives each caller its own filters', () => {
    const a = useExecutionHistory()
    const b = useExecutionHistory()
    a.filters.macroName = 'x'
    expect(b.filters.macroName).toBe('')
  })
})
