// Between the page's task and the stored record. The record is flat and
// snake_case; a value that is not "filled" (absent, null, false, 0 or the
// empty text) is stored as null, so a repeat of false or a count of 0 comes
// back unset.
import type { ScheduledTask } from '@/services/api/history'
import type { AbsoluteSchedule, NewSchedulerTask, RelativeSchedule, RepeatUnit, SchedulerTask } from './types'

type Filled<T> = Exclude<T, null | undefined | false | 0 | ''>

function filled<T>(value: T): value is Filled<T> {
  return value !== undefined && value !== null && value !== false && value !== 0 && value !== ''
}

function orNull<T>(value: T): Filled<T> | null {
  return filled(value) ? value : null
}

function scheduleColumns(task: NewSchedulerTask) {
  const abs: Partial<AbsoluteSchedule> = task.absoluteSchedule ?? {}
  const rel: Partial<RelativeSchedule> = task.relativeSchedule ?? {}
  return {
    abs_time: orNull(abs.time),
    abs_start_date: orNull(abs.startDate),
    abs_repeat: orNull(abs.repeat),
    abs_repeat_value: orNull(abs.repeatValue),
    abs_repeat_unit: orNull(abs.repeatUnit),
    abs_repeat_interval: orNull(abs.repeatInterval),
    abs_repeat_count: orNull(abs.repeatCount),
    abs_current_repetition: orNull(abs.currentRepetition),
    rel_delay: orNull(rel.delay),
    rel_repeat: orNull(rel.repeat),
    rel_repeat_interval: orNull(rel.repeatInterval),
    rel_repeat_count: orNull(rel.repeatCount),
    rel_current_repetition: orNull(rel.currentRepetition),
  }
}

/** The whole record of a task, its 25 members in the table's order. */
export function taskToRow(task: SchedulerTask): ScheduledTask {
  const schedule = scheduleColumns(task)
  return {
    id: task.id,
    name: task.name,
    macro_file_path: task.macroFilePath,
    macro_name: task.macroName,
    is_active: task.isActive,
    task_type: task.taskType,
    ...schedule,
    last_execution: orNull(task.lastExecution),
    next_execution: orNull(task.nextExecution),
    execution_count: task.executionCount,
    failed_executions: orNull(task.failedExecutions),
    created_at: task.createdAt,
    updated_at: task.updatedAt,
  }
}

/** A new task is stored switched off and never run. */
export function newTaskToRow(task: NewSchedulerTask): Omit<ScheduledTask, 'id' | 'created_at' | 'updated_at'> {
  return {
    name: task.name,
    macro_file_path: task.macroFilePath,
    macro_name: task.macroName,
    is_active: false,
    task_type: task.taskType,
    ...scheduleColumns(task),
    last_execution: null,
    next_execution: null,
    execution_count: 0,
    failed_executions: null,
  }
}

function optionalNumber(value: unknown): number | null {
  return typeof value === 'number' ? value : null
}

export function rowToTask(row: ScheduledTask): SchedulerTask {
  const task: SchedulerTask = {
    id: row.id,
    name: row.name,
    macroFilePath: row.macro_file_path,
    macroName: row.macro_name,
    isActive: row.is_active === true || (row.is_active as unknown) === 1 || (row.is_active as unknown) === '1',
    taskType: row.task_type,
    lastExecution: optionalNumber(row.last_execution),
    nextExecution: optionalNumber(row.next_execution),
    executionCount: typeof row.execution_count === 'number' ? row.execution_count : 0,
    failedExecutions: optionalNumber(row.failed_executions),
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  }
  if (filled(row.abs_time)) {
    task.absoluteSchedule = {
      time: row.abs_time,
      startDate: row.abs_start_date ?? '',
      repeat: filled(row.abs_repeat) ? row.abs_repeat : false,
      repeatValue: filled(row.abs_repeat_value) ? row.abs_repeat_value : 1,
      repeatUnit: filled(row.abs_repeat_unit) ? (row.abs_repeat_unit as RepeatUnit) : 'minutes',
      repeatInterval: row.abs_repeat_interval,
      repeatCount: row.abs_repeat_count,
      currentRepetition: row.abs_current_repetition,
    }
  }
  if (filled(row.rel_delay)) {
    task.relativeSchedule = {
      delay: row.rel_delay,
      repeat: filled(row.rel_repeat) ? row.rel_repeat : false,
      repeatInterval: row.rel_repeat_interval,
      repeatCount: row.rel_repeat_count,
      currentRepetition: row.rel_current_repetition,
    }
  }
  return task
}
