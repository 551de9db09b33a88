// The Home page's reads and writes. Runs, schedules and macros each have
// their own commands; a subsystem that is not there yet answers with an
// error, which reads as "nothing to show".
import { computed, ref } from 'vue'
import * as historyApi from '@/services/api/history'
import { MacroDatabase } from '@/macros/MacroDatabase'
import { useExecutionHistory } from '@/history/useExecutionHistory'
import { formatTimeAgo, fullDateTime } from '@/services/time'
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
    const stored = await MacroDatabase.getAllMacros()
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
    formatTimestamp: (ms: number) => fullDateTime(ms),
    formatRelativeTime: (ms: number) => formatTimeAgo(ms, (key, named) => t(key, named ?? {})),
    /** Whether the panel is shown: an answer that arrives while it is away is dropped. */
    setShown: (shown: boolean) => {
      alive = shown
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
// Every change goes through the macro client, which announces it to the other
// windows and keeps changes of one macro from overtaking each other.

/** Marks the macro as just opened; the macros page then opens it from the address. */
export async function openMacro(macroId: string): Promise<void> {
  await MacroDatabase.withMacro(macroId, async () => {
    const { macro_info: macro } = await MacroDatabase.getMacroWithActions(macroId)
    try {
      await MacroDatabase.updateMacro({ ...macro, last_opened: Date.now() })
    } catch (error) {
      console.warn('Failed to record the macro as opened:', error)
    }
  })
}

export function toggleEnabled(macroId: string): Promise<void> {
  return MacroDatabase.toggleEnabled(macroId)
}

export function updateMacroIcon(macroId: string, iconName: string, iconColor: string): Promise<void> {
  return MacroDatabase.updateMacroIcon(macroId, iconName, iconColor)
}

export function deleteMacro(macroId: string): Promise<void> {
  return MacroDatabase.deleteMacro(macroId)
}

/** Stores a shortcut; a disabled macro that gets one is enabled first. */
export async function updateMacroShortcut(macroId: string, shortcut: string | null, mode?: string): Promise<void> {
  if (shortcut) {
    await MacroDatabase.withMacro(macroId, async () => {
      const { macro_info: macro } = await MacroDatabase.getMacroWithActions(macroId)
      if (macro.is_enabled === false)
        await MacroDatabase.updateMacro({ ...macro, is_enabled: true, updated_at: Date.now() })
    })
  }
  await MacroDatabase.updateMacroShortcut(macroId, shortcut, mode)
}

export function resetHomeScheduler(): void {
  resetScheduler()
}
