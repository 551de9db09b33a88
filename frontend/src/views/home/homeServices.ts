// The Home page's reads and writes. Runs, schedules and macros each have
// their own commands; a subsystem that is not there yet answers with an
// error, which reads as "nothing to show".
import { ref } from 'vue'
import { emit } from '@/shell'
import * as historyApi from '@/services/api/history'
import * as macrosApi from '@/services/api/macros'
import * as storageApi from '@/services/api/storage'
import { useExecutionHistory } from '@/history/useExecutionHistory'
import { formatTimeAgo } from '@/services/time'
import { t } from '@/i18n'
import type { ScheduledTask } from '@/services/api/history'
import { toHomeTask, type HistoryRow, type HomeTask } from './homeData'

export async function fetchHistory(failureLine: string): Promise<HistoryRow[]> {
  try {
    const rows = await historyApi.getExecutionHistory()
    return Array.isArray(rows) ? rows : []
  } catch (error) {
    console.error(failureLine, error)
    return []
  }
}

export async function fetchMacroCount(): Promise<number> {
  try {
    const stored = await macrosApi.getAllMacros()
    return Array.isArray(stored) ? stored.length : 0
  } catch (error) {
    console.error('Error fetching macros:', error)
    return 0
  }
}

// ---- recent history panel ---------------------------------------------------

export type { MacroIcon } from '@/history/useExecutionHistory'
export const HISTORY_PAGE_SIZE = 50

/**
 * One panel's own history: the newest page of the history model, with the
 * runs' lengths measured from their steps.
 */
export function useRecentHistory() {
  const model = useExecutionHistory()
  model.filters.pageSize = HISTORY_PAGE_SIZE
  const durations = ref<Record<string, number>>({})
  let alive = true

  async function loadDurations(rows: readonly HistoryRow[]): Promise<void> {
    if (rows.length === 0) return
    try {
      const answer = await historyApi.getExecutionDurations(rows.map((row) => row.id))
      if (alive && answer && typeof answer === 'object') durations.value = answer
    } catch {
      // No step records to measure yet: the column stays empty.
    }
  }

  async function loadExecutionHistory(): Promise<void> {
    await model.loadExecutionHistory()
    if (alive) void loadDurations(model.history.value)
  }

  return {
    history: model.history,
    isLoading: model.isLoading,
    durations,
    loadExecutionHistory,
    loadMacroIcons: model.loadMacroIcons,
    getMacroIcon: model.getMacroIcon,
    formatTimestamp: (ms: number) => new Date(ms).toLocaleString(),
    formatRelativeTime: (ms: number) => formatTimeAgo(ms, (key, named) => t(key, named ?? {})),
    dispose: () => {
      alive = false
    },
  }
}

// ---- scheduled tasks --------------------------------------------------------

const tasks = ref<HomeTask[]>([])
let records: ScheduledTask[] = []

async function loadTasks(): Promise<void> {
  try {
    const answer = await historyApi.getAllScheduledTasks()
    records = Array.isArray(answer) ? answer : []
  } catch (error) {
    console.warn('Failed to load scheduled tasks:', error)
    records = []
  }
  tasks.value = records.map(toHomeTask)
}

async function toggleTask(taskId: string): Promise<void> {
  const record = records.find((candidate) => candidate.id === taskId)
  if (!record) return
  const updated = { ...record, is_active: record.is_active !== true, updated_at: Date.now() }
  await historyApi.updateScheduledTask(updated)
  records = records.map((candidate) => (candidate.id === taskId ? updated : candidate))
  tasks.value = records.map(toHomeTask)
}

async function deleteTask(taskId: string): Promise<void> {
  await historyApi.deleteScheduledTask(taskId)
  await loadTasks()
}

export function useHomeScheduler() {
  return { tasks, loadTasks, toggleTask, deleteTask }
}

// ---- macros -----------------------------------------------------------------

function announce(): void {
  emit('macros-changed').catch(() => {})
}

async function readMacro(macroId: string): Promise<Record<string, unknown>> {
  const found = await macrosApi.getMacroWithActions(macroId)
  return { ...found.macro_info }
}

async function storeMacro(macro: Record<string, unknown>): Promise<void> {
  await macrosApi.updateMacro(macro)
  announce()
}

/** Marks the macro as just opened; the macros page then opens it from the address. */
export async function openMacro(macroId: string): Promise<void> {
  const macro = await readMacro(macroId)
  try {
    await storeMacro({ ...macro, last_opened: Date.now() })
  } catch (error) {
    console.warn('Failed to record the macro as opened:', error)
  }
}

export async function toggleEnabled(macroId: string): Promise<void> {
  await storageApi.applyIsEnabledMigration()
  const macro = await readMacro(macroId)
  await storeMacro({ ...macro, is_enabled: macro.is_enabled === false, updated_at: Date.now() })
}

export async function updateMacroIcon(macroId: string, iconName: string, iconColor: string): Promise<void> {
  await macrosApi.updateMacroIcon(macroId, iconName, iconColor)
}

export async function deleteMacro(macroId: string): Promise<void> {
  await macrosApi.deleteMacro(macroId)
  announce()
}

/** Stores a shortcut; a disabled macro that gets one is enabled first. */
export async function updateMacroShortcut(macroId: string, shortcut: string | null, mode?: string): Promise<void> {
  if (shortcut) {
    const macro = await readMacro(macroId)
    if (macro.is_enabled === false) await storeMacro({ ...macro, is_enabled: true, updated_at: Date.now() })
  }
  await macrosApi.updateMacroShortcut({ macroId, shortcut, executionMode: mode || 'debounce' })
  announce()
}

export function resetHomeScheduler(): void {
  tasks.value = []
  records = []
}
