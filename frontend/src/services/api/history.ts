// The history family: past runs and the scheduled tasks.
import { invoke } from '@/shell'

/** A stored run, as far as the page reads it. */
export interface ExecutionHistory {
  id: number
  task_id: string
  macro_file_path: string
  macro_name: string
  timestamp: number
  success: boolean
  execution_count: number
  error_category?: string | null
}

/**
 * A scheduled task record. The page changes a few members and writes the
 * record back whole, so the rest is kept as the back end sent it.
 */
export type ScheduledTask = Record<string, unknown>

export function getExecutionHistory(): Promise<ExecutionHistory[]> {
  return invoke<ExecutionHistory[]>('get_execution_history')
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
