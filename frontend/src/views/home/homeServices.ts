// The Home page's reads and writes. Runs, schedules and macros each have
// their own commands; a subsystem that is not there yet answers with an
// error, which reads as "nothing to show".
import { computed, ref } from 'vue'
import { emit } from '@/shell'
import * as historyApi from '@/services/api/history'
import * as macrosApi from '@/services/api/macros'
import * as storageApi from '@/services/api/storage'
import { formatTimeAgo } from '@/services/time'
import { t } from '@/i18n'
import { resetScheduler, useScheduler } from '@/scheduler/useScheduler'
import type { SchedulerTask } from '@/scheduler/types'
import type { HistoryRow, HomeTask } from './homeData'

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

export interface MacroIcon {
  iconName: string
  iconColor: string
}
const DEFAULT_ICON: MacroIcon = { iconName: 'KivoIcon', iconColor: 'blue' }
export const HISTORY_PAGE_SIZE = 50

/** One panel's own history: rows, the macros' icons and the runs' lengths. */
export function useRecentHistory() {
  const history = ref<HistoryRow[]>([])
  const isLoading = ref(false)
  const icons = ref<Record<string, MacroIcon>>({})
  const durations = ref<Record<string, number>>({})
  let alive = true

  async function loadDurations(rows: HistoryRow[]): Promise<void> {
    if (rows.length === 0) return
    try {
      const answer = await historyApi.getExecutionDurations(rows.map((row) => row.id))
      if (alive && answer && typeof answer === 'object') durations.value = answer
    } catch {
      // No step records to measure yet: the column stays empty.
    }
  }

  async function loadExecutionHistory(): Promise<void> {
    isLoading.value = true
    try {
      const rows = await historyApi.getExecutionHistory()
      if (!alive) return
      const sorted = [...(Array.isArray(rows) ? rows : [])].sort((a, b) => b.timestamp - a.timestamp)
      history.value = sorted.slice(0, HISTORY_PAGE_SIZE)
      void loadDurations(history.value)
    } catch (error) {
      console.error('Error loading execution history:', error)
    } finally {
      if (alive) isLoading.value = false
    }
  }

  async function loadMacroIcons(): Promise<void> {
    try {
      const stored = await macrosApi.getAllMacros()
      const map: Record<string, MacroIcon> = {}
      for (const macro of stored ?? []) {
        map[macro.name] = { iconName: macro.icon_name ?? 'KivoIcon', iconColor: macro.icon_color ?? 'blue' }
      }
      if (alive) icons.value = map
    } catch (error) {
      console.error('Error loading macro icons:', error)
    }
  }

  return {
    history,
    isLoading,
    durations,
    loadExecutionHistory,
    loadMacroIcons,
    getMacroIcon: (name: string): MacroIcon => icons.value[name] ?? DEFAULT_ICON,
    formatTimestamp: (ms: number) => new Date(ms).toLocaleString(),
    formatRelativeTime: (ms: number) => formatTimeAgo(ms, (key, named) => t(key, named ?? {})),
    dispose: () => {
      alive = false
    },
  }
}

// ---- scheduled tasks --------------------------------------------------------
// The widgets show the scheduler engine's own list, so a task that runs while
// Home is shown changes under them as it does in the Scheduler view.

function toWidgetTask(task: Readonly<SchedulerTask>): HomeTask {
  return {
    id: task.id,
    name: task.name,
    macroName: task.macroName,
    isActive: task.isActive,
    taskType: task.taskType,
    ...(typeof task.nextExecution === 'number' ? { nextExecution: task.nextExecution } : {}),
  }
}

/**
 * Call from a widget's setup. The widget that attaches starts the engine with
 * Home's showing and stops it when Home goes away; the others only read.
 */
export function useHomeScheduler(options: { attach?: boolean } = {}) {
  const engine = useScheduler({ attach: options.attach === true })
  return {
    tasks: computed(() => engine.tasks.value.map(toWidgetTask)),
    loadTasks: engine.loadSchedulerState,
    toggleTask: engine.toggleTask,
    deleteTask: engine.deleteTask,
  }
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
  resetScheduler()
}
