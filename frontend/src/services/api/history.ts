// The history family: past runs and the scheduled tasks.
import { invoke } from '@/shell'

/** A stored run: every key is always sent, an absent value as null. */
export interface ExecutionHistory {
  id: number
  task_id: string
  task_name?: string
  macro_file_path: string
  macro_name: string
  timestamp: number
  success: boolean
  execution_count: number
  error_message?: string | null
  failed_action_id?: string | null
  failed_action_index?: number | null
  error_category?: string | null
  successful_action_count?: number | null
}

/** One executed action or node of a run started from the editor. */
export interface ExecutionStep {
  id: number
  execution_id: number
  step_index: number
  node_id: string
  edge_id: string | null
  status: string
  error_message: string | null
  timestamp: number
}

export interface HistoryFilterQuery {
  days: number | null
  successFilter: boolean | null
  macroNameFilter: string | null
  limit: number | null
  offset: number | null
}

export function getExecutionHistory(): Promise<ExecutionHistory[]> {
  return invoke<ExecutionHistory[]>('get_execution_history')
}

export function getFilteredExecutionHistory(query: HistoryFilterQuery): Promise<ExecutionHistory[]> {
  return invoke<ExecutionHistory[]>('get_filtered_execution_history', { ...query })
}

/** The background and editor runs of one stored macro, newest first. */
export function getMacroExecutionHistory(macroId: string, limit: number | null): Promise<ExecutionHistory[]> {
  return invoke<ExecutionHistory[]>('get_macro_execution_history', { macroId, limit })
}

export function getExecutionSteps(executionId: number): Promise<ExecutionStep[]> {
  return invoke<ExecutionStep[]>('get_execution_steps', { executionId })
}

/** Milliseconds from the first to the last step of each run, by run id. */
export function getExecutionDurations(executionIds: number[]): Promise<Record<string, number>> {
  return invoke<Record<string, number>>('get_execution_durations', { executionIds })
}

/** Time of each macro's last run (milliseconds since the epoch), by macro name. */
export function getLastExecutionByMacro(): Promise<Record<string, number>> {
  return invoke<Record<string, number>>('get_last_execution_by_macro')
}

export function getAllScheduledTasks(): Promise<ScheduledTask[]> {
  return invoke<ScheduledTask[]>('get_all_scheduled_tasks')
}

export function updateScheduledTask(task: ScheduledTask): Promise<null> {
  return invoke<null>('update_scheduled_task', { task })
}

export function deleteScheduledTask(taskId: string): Promise<null> {
  return invoke<null>('delete_scheduled_task', { taskId })
}

// ---- scheduled tasks: the scheduler's own calls -----------------------------

/** The stored record of a scheduled task, every member present, null when unset. */
export interface ScheduledTask {
  id: string
  name: string
  macro_file_path: string
  macro_name: string
  is_active: boolean
  task_type: string
  abs_time: string | null
  abs_start_date: string | null
  abs_repeat: boolean | null
  abs_repeat_value: number | null
  abs_repeat_unit: string | null
  abs_repeat_interval: number | null
  abs_repeat_count: number | null
  abs_current_repetition: number | null
  rel_delay: number | null
  rel_repeat: boolean | null
  rel_repeat_interval: number | null
  rel_repeat_count: number | null
  rel_current_repetition: number | null
  last_execution: number | null
  next_execution: number | null
  execution_count: number
  failed_executions: number | null
  created_at: number
  updated_at: number
}

/** Answers the record's own id. */
export function createScheduledTask(task: ScheduledTask): Promise<string> {
  return invoke<string>('create_scheduled_task', { task })
}

export interface ExecutionHistoryInput {
  taskId: string
  taskName: string
  macroFilePath: string
  macroName: string
  timestamp: number
  success: boolean
  executionCount: number
  errorMessage: string | null
  failedActionId: string | null
  failedActionIndex: number | null
  errorCategory: string | null
  successfulActionCount: number | null
}

/** Answers the new row's id. */
export function saveExecutionHistory(entry: ExecutionHistoryInput): Promise<number> {
  return invoke<number>('save_execution_history', { ...entry })
}

/** Imports an earlier version's scheduler state and runs (JSON texts); answers its log lines. */
export function migrateSchedulerData(legacySchedulerState: string, legacyExecutionHistory: string): Promise<string> {
  return invoke<string>('migrate_scheduler_data', { legacySchedulerState, legacyExecutionHistory })
}

export function insertTestExecutionData(): Promise<string> {
  return invoke<string>('insert_test_execution_data')
}

export function clearTestExecutionData(): Promise<string> {
  return invoke<string>('clear_test_execution_data')
}
