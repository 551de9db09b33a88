// When an active task runs next, how a limited repetition counts down and
// when a task switches itself off. Every operation reads the clock once and
// changes the task in place; the engine is the only caller.
import type { AbsoluteSchedule, RelativeSchedule, SchedulerTask } from './types'
import { UNIT_SECONDS, isRepeatUnit } from './units'

/** Counts, intervals and the last run are "not set" when absent, null or 0. */
function isSet(value: number | null | undefined): value is number {
  return typeof value === 'number' && value !== 0 && Number.isFinite(value)
}

function upToWholeSecond(ms: number): number {
  return Math.ceil(ms / 1000) * 1000
}

/** The local calendar day of "YYYY-MM-DD" at H:M, or null for a day that does not exist. */
function localMoment(date: string, hours: number, minutes: number): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date ?? '')
  if (!match) return null
  const [year, month, day] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])]
  const moment = new Date(year, month, day, hours, minutes, 0, 0)
  if (moment.getFullYear() !== year || moment.getMonth() !== month || moment.getDate() !== day) return null
  return moment
}

function clockTime(schedule: AbsoluteSchedule): { hours: number; minutes: number } | null {
  const parts = String(schedule.time ?? '').split(':')
  if (parts.length < 2 || parts[0] === '' || parts[1] === '') return null
  const hours = Number(parts[0])
  const minutes = Number(parts[1])
  if (!Number.isInteger(hours) || !Number.isInteger(minutes) || hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
    return null
  return { hours, minutes }
}

export function calculateNextAbsoluteExecution(task: SchedulerTask, now: number = Date.now()): number | null {
  const schedule = task.absoluteSchedule
  if (!schedule) return null
  const clock = clockTime(schedule)
  if (!clock) return null
  const start = localMoment(schedule.startDate, clock.hours, clock.minutes)
  if (!start) return null
  if (start.getTime() > now) return start.getTime()
  if (!schedule.repeat) return null

  const unit = schedule.repeatUnit
  if (!isRepeatUnit(unit)) return null
  const value = Number(schedule.repeatValue)
  if (!Number.isFinite(value) || value <= 0) return null

  // One interval from H:M on the day of the last run (of the start day when
  // the task never ran).
  const last = isSet(task.lastExecution) ? task.lastExecution : null
  const baseDay = last !== null ? new Date(last) : start
  const base = new Date(baseDay.getFullYear(), baseDay.getMonth(), baseDay.getDate(), clock.hours, clock.minutes, 0, 0)
  if (unit === 'days') {
    // The calendar day moves and H:M stays, across daylight-saving changes too.
    base.setDate(base.getDate() + value)
    return base.getTime()
  }
  // Within a day the series is H:M, H:M + one interval, …: a moment already
  // past would make the task due at every tick, so the first one still ahead
  // is taken instead.
  const step = value * UNIT_SECONDS[unit] * 1000
  const first = base.getTime() + step
  const floor = Math.max(now, last ?? Number.NEGATIVE_INFINITY)
  if (first > floor) return first
  return first + (Math.floor((floor - first) / step) + 1) * step
}

export function calculateNextRelativeExecution(task: SchedulerTask, now: number = Date.now()): number | null {
  const schedule: RelativeSchedule | undefined = task.relativeSchedule
  if (!schedule) return null
  const delay = Number(schedule.delay) || 0
  const last = task.lastExecution
  if (!isSet(last) || now - last > delay * 2000) return upToWholeSecond(now + delay * 1000)
  if (schedule.repeat && isSet(schedule.repeatInterval)) return upToWholeSecond(last + schedule.repeatInterval * 1000)
  return null
}

/** Null for an inactive task or when the rule yields no moment. */
export function calculateNextExecution(task: SchedulerTask, now: number = Date.now()): number | null {
  if (!task.isActive) return null
  const next =
    task.taskType === 'absolute' ? calculateNextAbsoluteExecution(task, now) : calculateNextRelativeExecution(task, now)
  return next ? next : null
}

export function updateNextExecutions(tasks: SchedulerTask[], now: number = Date.now()): void {
  for (const task of tasks) task.nextExecution = calculateNextExecution(task, now)
}

function scheduleOfType(task: SchedulerTask): AbsoluteSchedule | RelativeSchedule | undefined {
  return task.taskType === 'absolute' ? task.absoluteSchedule : task.relativeSchedule
}

function switchOff(task: SchedulerTask): void {
  task.isActive = false
  task.nextExecution = null
}

/** Counts one run of a repeating task with a limit: k repetitions give k + 1 runs. */
export function handleRepetitionLogic(task: SchedulerTask, now: number = Date.now()): void {
  const schedule = scheduleOfType(task)
  if (!schedule || !schedule.repeat || !isSet(schedule.repeatCount)) return
  const count = schedule.repeatCount
  if (schedule.currentRepetition === undefined || schedule.currentRepetition === null) {
    schedule.currentRepetition = count + 1
  }
  const first = schedule.currentRepetition === count + 1
  schedule.currentRepetition -= 1
  if (!first && schedule.currentRepetition <= 0) switchOff(task)
  else task.nextExecution = calculateNextExecution(task, now)
}

export function processTaskAfterExecution(task: SchedulerTask, now: number = Date.now()): void {
  if (task.taskType === 'absolute') {
    const schedule = task.absoluteSchedule
    if (!schedule || !schedule.repeat) switchOff(task)
    else if (isSet(schedule.repeatCount)) handleRepetitionLogic(task, now)
    else task.nextExecution = calculateNextExecution(task, now)
    return
  }
  const schedule = task.relativeSchedule
  if (!schedule || !schedule.repeat || !isSet(schedule.repeatInterval)) switchOff(task)
  else if (isSet(schedule.repeatCount)) handleRepetitionLogic(task, now)
  else task.nextExecution = calculateNextExecution(task, now)
}

/** A task just switched on starts its countdowns afresh, for both kinds it holds. */
export function prepareTaskForActivation(task: SchedulerTask): void {
  if (!task.isActive) return
  for (const schedule of [task.absoluteSchedule, task.relativeSchedule]) {
    if (schedule && isSet(schedule.repeatCount)) schedule.currentRepetition = schedule.repeatCount + 1
  }
}

export const ScheduleRules = {
  calculateNextAbsoluteExecution,
  calculateNextRelativeExecution,
  calculateNextExecution,
  updateNextExecutions,
  handleRepetitionLogic,
  processTaskAfterExecution,
  prepareTaskForActivation,
}
