// The scheduler engine: one task list for the whole page, a 5-second timer
// while a view that uses it is shown, and the operations on tasks. The page
// runs the tasks itself, through the engine's run commands, and stores each
// run in the history.
import { computed, readonly, ref } from 'vue'
import type { ExecutionHistory } from '@/services/api/history'
import { normalizeError } from '@/services/errors'
import { useExecutionBus } from '@/services/executionBus'
import { reportError } from '@/services/toasts'
import { onVisit } from '@/services/visits'
import { SchedulerDatabase } from './database'
import { ScheduleRules } from './rules'
import { runTarget } from './target'
import type { NewSchedulerTask, SchedulerTask, SchedulerTaskChanges } from './types'

export const TICK_MS = 5000
export const LEGACY_STATE_KEY = 'scheduler_state'
export const LEGACY_HISTORY_KEY = 'scheduler_execution_history'

const tasks = ref<SchedulerTask[]>([])
const isRunning = ref(false)
const executionHistory = ref<ExecutionHistory[]>([])
const activeTasks = computed(() => tasks.value.filter((task) => task.isActive))
let timer: ReturnType<typeof setInterval> | undefined
let ticking = false
// Tasks whose run is under way, from its start to its write-back: a tick
// never starts them again and a reload keeps their copy in memory.
const running = new Map<string, number>()

function findTask(id: string): SchedulerTask | undefined {
  return tasks.value.find((task) => task.id === id)
}

function mark(id: string): void {
  running.set(id, (running.get(id) ?? 0) + 1)
}

function unmark(id: string): void {
  const left = (running.get(id) ?? 1) - 1
  if (left > 0) running.set(id, left)
  else running.delete(id)
}

async function reloadHistory(): Promise<void> {
  executionHistory.value = await SchedulerDatabase.getExecutionHistory()
}

async function saveSchedulerState(): Promise<void> {
  try {
    for (const task of [...tasks.value]) await SchedulerDatabase.updateTask(task)
  } catch (error) {
    console.error('Error saving scheduler state:', error)
  }
}

async function loadSchedulerState(): Promise<void> {
  try {
    await SchedulerDatabase.init()
    const loaded = await SchedulerDatabase.getAllTasks()
    // A task under way keeps its copy in memory: the stored one does not have
    // the run's outcome yet.
    tasks.value = loaded.map((task) => (running.has(task.id) ? (findTask(task.id) ?? task) : task))
    executionHistory.value = await SchedulerDatabase.getExecutionHistory()
    ScheduleRules.updateNextExecutions(tasks.value)
  } catch (error) {
    console.error('Error loading scheduler state:', error)
  }
}

function failureText(error: unknown): string {
  return normalizeError(error).message
}

/** One scheduled run, from its start to the task's write-back. */
async function scheduledRun(id: string): Promise<void> {
  const task = findTask(id)
  if (!task) return
  mark(id)
  try {
    const start = Date.now()
    let success = true
    let errorText: string | null = null
    try {
      await runTarget(task.macroFilePath)
    } catch (error) {
      success = false
      errorText = failureText(error)
      reportError(error, `Scheduled task "${task.name}" failed`)
    }
    // The list may have been reloaded while the macro ran: the outcome goes to
    // the task of that id as the list holds it now.
    const current = findTask(id) ?? task
    if (!success) current.failedExecutions = (current.failedExecutions ?? 0) + 1
    current.lastExecution = start
    current.executionCount = (current.executionCount ?? 0) + 1
    current.updatedAt = start
    try {
      await SchedulerDatabase.saveExecutionHistory(
        current.id,
        current.name,
        current.macroFilePath,
        current.macroName,
        start,
        success,
        1,
        errorText,
      )
    } catch (error) {
      // The run still ends: without its rules the task would stay due and
      // start again at every tick.
      console.error(`Failed to execute task ${current.name}:`, error)
    }
    ScheduleRules.processTaskAfterExecution(current)
    // Views reload their lists once the run is in the history, whatever its outcome.
    useExecutionBus().notifyMacroExecuted()
    await reloadHistory()
    await saveSchedulerState()
  } finally {
    unmark(id)
  }
}

async function tick(): Promise<void> {
  // Runs go one after the other: a tick that comes while runs of the last one
  // are under way leaves the due tasks to the next.
  if (ticking) return
  ticking = true
  try {
    const now = Date.now()
    for (const { id } of [...activeTasks.value]) {
      // The view went away during an earlier run: no task runs while none is shown.
      if (!isRunning.value) break
      const task = findTask(id)
      if (!task || !task.isActive || running.has(id)) continue
      if (typeof task.nextExecution !== 'number' || task.nextExecution > now) continue
      try {
        await scheduledRun(id)
      } catch (error) {
        console.error(`Failed to execute task ${task.name}:`, error)
      }
    }
  } finally {
    ticking = false
  }
}

function stopScheduler(): void {
  if (timer !== undefined) clearInterval(timer)
  timer = undefined
  isRunning.value = false
}

function startScheduler(): void {
  stopScheduler()
  isRunning.value = true
  ScheduleRules.updateNextExecutions(tasks.value)
  timer = setInterval(() => void tick(), TICK_MS)
}

async function createTask(task: NewSchedulerTask): Promise<string> {
  const id = await SchedulerDatabase.createTask(task)
  await loadSchedulerState()
  return id
}

async function deleteTask(id: string): Promise<void> {
  await SchedulerDatabase.deleteTask(id)
  await loadSchedulerState()
}

async function toggleTask(id: string): Promise<void> {
  const task = findTask(id)
  if (!task) return
  task.isActive = !task.isActive
  task.updatedAt = Date.now()
  ScheduleRules.prepareTaskForActivation(task)
  ScheduleRules.updateNextExecutions(tasks.value)
  await saveSchedulerState()
}

async function updateTask(id: string, changes: SchedulerTaskChanges): Promise<void> {
  const task = findTask(id)
  if (!task) return
  Object.assign(task, changes, { id })
  task.updatedAt = Date.now()
  ScheduleRules.updateNextExecutions(tasks.value)
  await saveSchedulerState()
}

/** Runs a task at once; its schedule is left as it was. */
async function executeTaskNow(id: string): Promise<void> {
  const task = findTask(id)
  if (!task) return
  mark(id)
  try {
    try {
      await runTarget(task.macroFilePath)
    } catch (error) {
      const text = failureText(error)
      const current = findTask(id) ?? task
      // A failed run counts as a run too, so failures never outnumber runs.
      current.failedExecutions = (current.failedExecutions ?? 0) + 1
      current.executionCount = (current.executionCount ?? 0) + 1
      current.updatedAt = Date.now()
      await storeManualRun(current, Date.now(), false, text)
      throw new Error(`Error during manual execution: ${text}`)
    }
    const end = Date.now()
    const current = findTask(id) ?? task
    current.lastExecution = end
    current.executionCount = (current.executionCount ?? 0) + 1
    current.updatedAt = end
    await storeManualRun(current, end, true, null)
  } finally {
    unmark(id)
  }
}

async function storeManualRun(
  task: SchedulerTask,
  at: number,
  success: boolean,
  errorText: string | null,
): Promise<void> {
  try {
    await SchedulerDatabase.saveExecutionHistory(
      task.id,
      task.name,
      task.macroFilePath,
      task.macroName,
      at,
      success,
      1,
      errorText,
    )
  } catch (error) {
    console.error(`Failed to store the run of task ${task.name}:`, error)
  }
  // Views reload their lists once the run is in the history, whatever its outcome.
  useExecutionBus().notifyMacroExecuted()
  await reloadHistory()
  await saveSchedulerState()
}

async function migrateLegacyState(): Promise<void> {
  let state: string | null = null
  let history: string | null = null
  try {
    state = localStorage.getItem(LEGACY_STATE_KEY)
    history = localStorage.getItem(LEGACY_HISTORY_KEY)
  } catch {
    return
  }
  if (state === null && history === null) return
  try {
    await SchedulerDatabase.migrateFromLocalStorage(state ?? '', history ?? '')
    localStorage.removeItem(LEGACY_STATE_KEY)
    localStorage.removeItem(LEGACY_HISTORY_KEY)
  } catch (error) {
    // The keys stay, so the import is tried again at the next showing.
    console.error('Migration failed:', error)
  }
}

/**
 * What a view does when it is shown: import, load, and run the timer when a
 * task exists, unless the view has gone away in the meantime.
 */
async function attachView(stillShown: () => boolean = () => true): Promise<void> {
  await migrateLegacyState()
  await loadSchedulerState()
  if (tasks.value.length > 0 && stillShown()) startScheduler()
}

export interface UseSchedulerOptions {
  /** The calling view starts and stops the engine with its own showing (the default). */
  attach?: boolean
}

/** Call from a view's setup. Every caller shares the same state. */
export function useScheduler(options: UseSchedulerOptions = {}) {
  if (options.attach !== false) {
    let shown = false
    onVisit(
      () => {
        shown = true
        void attachView(() => shown)
      },
      () => {
        shown = false
        stopScheduler()
      },
    )
  }
  return {
    tasks: readonly(tasks),
    activeTasks,
    isRunning: readonly(isRunning),
    executionHistory: readonly(executionHistory),
    createTask,
    updateTask,
    deleteTask,
    toggleTask,
    executeTaskNow,
    loadSchedulerState,
    saveSchedulerState,
    startScheduler,
    stopScheduler,
    getExecutionHistory: () => SchedulerDatabase.getExecutionHistory(),
  }
}

/** For tests: the engine as the page starts it. */
export function resetScheduler(): void {
  stopScheduler()
  tasks.value = []
  executionHistory.value = []
  running.clear()
  ticking = false
}

/** For tests: the engine's internals that a test drives directly. */
export const schedulerInternals = { tick, attachView, scheduledRun }
